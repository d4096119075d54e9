// How soon a challenge is offered: the time from Alice's SMTP send of a challenge returning to
// Bob's real, idle main window offering it (the challenge watch's offer, which the tray or the
// desktop notification shows). Bob puts each offer off; the next challenge is a game of its own.
//
// With the IMAP IDLE push (the default) the inbox watch announces the mail; the first
// challenge goes 2 s after Bob's start-up look, once the push has connected. With
// KESTRIN_IMAP_IDLE=0 the idle program looks once a minute, and a challenge waits for the next
// look: each is sent right after the look that offered the one before, the longest wait.
//
// usage: KESTRIN_MAILSTACK_DIR=<stack dir> [KESTRIN_IMAP_IDLE=0] bench_ChallengeOffer [challenges]
//        (10 by default with the push, 3 polling only)
#include "BobsWindow.h"

#include "game/Challenge.h"
#include "session/ChallengeWatch.h"
#include "window/app/ChallengeOffers.h"

#include <QApplication>

using namespace kestrin;
using namespace kestrin::bench;

namespace {

/// Alice's first move of the game `startTime`, written to `path`.
void writeChallengeFile(const QString& path, const QString& startTime)
{
    game::GameFileContents f;
    f.turnNumber = 1;
    f.currentPlayer = 2;
    f.cells[44] = "10";
    f.player1Name = "Alice";
    f.gameStartTime = startTime.toStdString();
    f.gameStyle = 0;
    int stones = 0;
    QFile::remove(path);
    if (!game::saveGameFile(path, f, stones))
        throw std::runtime_error("cannot write the challenge's game file");
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        stackDir();
        const std::string home = BobsWindow::prepareHome();
        QApplication app(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        const bool polling = qEnvironmentVariable("KESTRIN_IMAP_IDLE") == QLatin1String("0");
        const int challenges = argc > 1 ? std::max(1, std::atoi(argv[1])) : polling ? 3 : 10;
        const int waitMs = polling ? session::ChallengeWatch::kIdleLookMs + 30000 : 30000;

        mail::MailAccountService alice(account("alice"));
        alice.signOn();
        const QString file = QString::fromStdString(home) + QStringLiteral("/challenge.kgm");
        const QString tag = QStringLiteral("C") + QString::number(::getpid()) + QLatin1Char('-');

        std::vector<double> latencies;
        int late = 0;
        {
            BobsWindow bob(home, BobsWindow::Start::Idle);
            if (!processUntil([&] { return bob.game().challengeOffers().watch() != nullptr; }, 30000))
                throw std::runtime_error("Bob's window does not look for challenges");
            session::ChallengeWatch& watch = *bob.game().challengeOffers().watch();
            // The start-up's look, and what it offers of other runs' challenges, first.
            using State = session::ChallengeWatch::State;
            processUntil(
                [&] {
                    if (watch.state() == State::Offering)
                        watch.decline(false);
                    return watch.state() == State::Idle;
                },
                30000);
            std::optional<session::ChallengeOffer> offered;
            QObject::connect(&watch, &session::ChallengeWatch::challengeOffered,
                             [&](const session::ChallengeOffer& offer) { offered = offer; });
            // The program has been running a while when a challenge comes: its push has connected.
            processUntil([] { return false; }, 2000);

            for (int i = 0; i < challenges; ++i) {
                const QString startTime = tag + QString::number(i);
                writeChallengeFile(file, startTime);
                offered.reset();
                SendOnItsOwn send(alice, game::challengeSubject(QStringLiteral("Alice"), startTime).toStdString(),
                                  " \nA game?", file.toStdString());
                Clock::time_point offeredAt{};
                const bool ok = processUntil(
                    [&] {
                        if (offeredAt == Clock::time_point{} && offered && offered->startTime == startTime)
                            offeredAt = Clock::now();
                        else if (offered && offered->startTime != startTime) {
                            // Another run's challenge: answered, as Later would put this one off too.
                            offered.reset();
                            watch.decline(false);
                        }
                        return offeredAt != Clock::time_point{} && send.sent();
                    },
                    waitMs);
                const Clock::time_point sentAt = send.sentAt();
                if (!ok) {
                    ++late;
                    std::fprintf(stderr, "challenge %d not offered within %d ms\n", i + 1, waitMs);
                    break;
                }
                latencies.push_back(std::max(0.0, msBetween(sentAt, offeredAt)));
                std::fprintf(stderr, "challenge %d: %.1f ms\n", i + 1, latencies.back());
                watch.later();
            }
        }
        removeMails("bob", tag.toStdString());
        alice.signOff();
        QDir(QString::fromStdString(home)).removeRecursively();

        std::printf("SMTP send of a challenge returned -> offered in Bob's idle window, %s\n",
                    polling ? "polling only (KESTRIN_IMAP_IDLE=0)" : "IMAP IDLE push");
        printSpread(polling ? "  polling only" : "  with IDLE", latencies);
        std::printf("  target: %s\n", polling ? "each within the idle look's 60000 ms" : "median <= 2000 ms");
        return late ? 1 : 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_ChallengeOffer: %s\n", e.what());
        return 1;
    }
}
