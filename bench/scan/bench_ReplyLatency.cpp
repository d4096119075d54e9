// How soon the opponent's mailed reply is on the board: the time from Alice's SMTP send of her
// reply returning to her stone in the model of Bob's real main window, which finds, copies and
// loads the reply by itself. Bob's moves are real clicks that mail the game to Alice.
//
// With the IMAP IDLE push (the default) each reply is sent that many ms after Bob's move was
// mailed (the second argument, a comma-separated list used in turn; 500 by default), as a
// player would answer, quickly or not: before the first tick too. With KESTRIN_IMAP_IDLE=0
// (polling only) each reply is sent right after a scan tick has finished, or that many ms
// after it: a reply sent just before a tick that is not delivered in time for its search waits
// for the tick after.
//
// usage: KESTRIN_MAILSTACK_DIR=<stack dir> [KESTRIN_IMAP_IDLE=0] bench_ReplyLatency [replies]
//        [ms after the move (push) or the tick (polling),...]   (20 replies by default with the
//        push, 5 polling only)
#include "BobsWindow.h"

#include <QApplication>

using namespace kestrin;
using namespace kestrin::bench;

int main(int argc, char** argv)
{
    try {
        stackDir();
        const std::string home = BobsWindow::prepareHome();
        QApplication app(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        const bool polling = qEnvironmentVariable("KESTRIN_IMAP_IDLE") == QLatin1String("0");
        const int replies = argc > 1 ? std::max(1, std::atoi(argv[1])) : polling ? 5 : 20;
        std::vector<int> offsets;
        for (const QString& ms : QString::fromLocal8Bit(argc > 2  ? argv[2]
                                                        : polling ? "0"
                                                                  : "500")
                                     .split(QLatin1Char(',')))
            offsets.push_back(std::clamp(ms.toInt(), 0, 9900));

        mail::MailAccountService alice(account("alice"));
        alice.signOn();
        const QString replyPath = QString::fromStdString(home) + QStringLiteral("/alice-Kestrin.kgm");

        std::vector<double> latencies;
        int late = 0;
        {
            BobsWindow bob(home);
            // Polling only: the moment a tick has finished (this slot runs after the scan's own).
            int ticksDone = 0;
            QObject::connect(&bob.game().replyScan(), &session::ReplyScan::ticked, [&] { ++ticksDone; });

            for (int move = 0; move < replies; ++move) {
                bob.bobMoves(move);
                if (polling) {
                    const int before = ticksDone;
                    if (!processUntil([&] { return ticksDone > before; }, 30000))
                        throw std::runtime_error("no scan tick came");
                    processUntil([] { return false; }, offsets[std::size_t(move) % offsets.size()]);
                } else {
                    processUntil([] { return false; }, offsets[std::size_t(move) % offsets.size()]);
                }
                const int cell = BobsWindow::alicesCell(move);
                bob.writeReply(cell, replyPath);

                SendOnItsOwn send(alice, "Kestrin' Game: " + bob.startTime().toStdString(), "your move",
                                  replyPath.toStdString());
                Clock::time_point drawnAt{};
                const bool drawn = processUntil(
                    [&] {
                        if (drawnAt == Clock::time_point{} && bob.stoneOn(cell))
                            drawnAt = Clock::now();
                        return drawnAt != Clock::time_point{} && send.sent();
                    },
                    60000);
                const Clock::time_point sentAt = send.sentAt();
                if (!drawn) {
                    ++late;
                    std::fprintf(stderr, "reply %d not on the board within 60 s (%s)\n", move + 1,
                                 bob.describe(replyPath).c_str());
                    break;
                }
                // A stone drawn before the send returned counts as 0.
                latencies.push_back(std::max(0.0, msBetween(sentAt, drawnAt)));
                std::fprintf(stderr, "reply %d, sent %d ms after %s: %.1f ms\n", move + 1,
                             offsets[std::size_t(move) % offsets.size()], polling ? "a tick" : "the move",
                             latencies.back());
            }
            if (bob.messagesShown())
                std::fprintf(stderr, "%d message boxes were shown (see above)\n", bob.messagesShown());
        }
        alice.signOff();
        QDir(QString::fromStdString(home)).removeRecursively();

        std::printf("SMTP send of the reply returned -> stone in Bob's window, %s\n",
                    polling ? "polling only (KESTRIN_IMAP_IDLE=0), sent the given time after a tick (0: right after)"
                            : "IMAP IDLE push");
        printSpread(polling ? "  polling only" : "  with IDLE", latencies);
        std::printf("  target: %s\n", polling ? "worst <= 10500 ms" : "median <= 1000 ms, worst <= 2000 ms");
        return late ? 1 : 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_ReplyLatency: %s\n", e.what());
        return 1;
    }
}
