// How long one scan tick blocks the UI thread of Bob's real main window, with his inbox as
// found and with 1,000 and 20,000 more mails in it. The network work runs on the mail
// runner's worker and the tick goes on from its answers; what blocks is everything else the
// tick does on the UI thread. Measured as the longest gap between two firings of a 1 ms timer while the tick
// runs (the same over an idle stretch is printed as the floor), and since a shared machine
// deschedules the thread now and then, also as the longest stretch of the UI thread's own CPU
// time between two firings, with the tick's UI-thread CPU time and wall time.
// The added mails name no game, as most of a player's inbox does; they are put in with one
// MULTIAPPEND per 5,000 and removed again at the end.
//
// usage: KESTRIN_MAILSTACK_DIR=<stack dir> bench_ScanTickUiBlock [ticks per size=15]
#include "BobsWindow.h"
#include "RawImap.h"

#include <QApplication>
#include <QTimer>

#include <ctime>
#include <memory>

using namespace kestrin;
using namespace kestrin::bench;

namespace {

double threadCpuMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

/// Longest gap between two 1 ms timer firings while `work` runs from the event loop, in wall
/// time and in the UI thread's CPU time, and what the work took, in ms. The work is over when
/// it calls the function it is given.
struct Blocking {
    double longestGapMs = 0;
    double longestCpuGapMs = 0;
    double cpuMs = 0;
    double wallMs = 0;
};

/// Runs one tick of `scan` and calls `finished` once its chain of mail requests has ended.
void tickToItsEnd(session::ReplyScan& scan, const std::function<void()>& finished)
{
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(&scan, &session::ReplyScan::ticked, [connection, finished, &scan] {
        if (scan.tickUnderWay())
            return;
        QObject::disconnect(*connection);
        finished();
    });
    scan.tick();
}

Blocking measure(const std::function<void(const std::function<void()>& finished)>& work)
{
    QTimer pulse;
    pulse.setTimerType(Qt::PreciseTimer);
    pulse.setInterval(1);
    Clock::time_point last = Clock::now();
    double longest = 0;
    double lastCpu = threadCpuMs();
    double longestCpu = 0;
    QObject::connect(&pulse, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        const double cpu = threadCpuMs();
        longest = std::max(longest, msBetween(last, now));
        longestCpu = std::max(longestCpu, cpu - lastCpu);
        last = now;
        lastCpu = cpu;
    });
    bool done = false;
    double wall = 0;
    double cpuUsed = 0;
    pulse.start();
    // Let the pulse settle before the work starts.
    processUntil([] { return false; }, 20);
    last = Clock::now();
    lastCpu = threadCpuMs();
    longest = 0;
    longestCpu = 0;
    Clock::time_point from;
    double cpuFrom = 0;
    QTimer::singleShot(0, [&] {
        from = Clock::now();
        cpuFrom = threadCpuMs();
        work([&] {
            cpuUsed = threadCpuMs() - cpuFrom;
            wall = msBetween(from, Clock::now());
            done = true;
        });
    });
    processUntil([&] { return done; }, 120000);
    // The gap that ends with the work: the pulse fires once more after it.
    processUntil([] { return false; }, 5);
    pulse.stop();
    return {longest, longestCpu, cpuUsed, wall};
}

/// Mails in bob's inbox that name no game, put in and taken out behind the program's back.
class Filler {
public:
    Filler() : m_raw("bob@example.test", "bob-pw") {}
    ~Filler() { removeAll(); }

    void add(int count, const std::string& token)
    {
        constexpr int kPerAppend = 5000;
        for (int from = 0; from < count; from += kPerAppend) {
            std::string append = "APPEND INBOX";
            for (int i = from; i < std::min(count, from + kPerAppend); ++i) {
                const std::string message = "From: carol@example.test\r\nTo: bob@example.test\r\nSubject: Lunch " +
                                            token + " #" + std::to_string(i) + "\r\n\r\nSee you at noon.\r\n";
                append += " {" + std::to_string(message.size()) + "+}\r\n" + message;
            }
            const std::string answer = m_raw.command(append);
            const auto at = answer.find("APPENDUID ");
            if (at == std::string::npos)
                throw std::runtime_error("the server gave no APPENDUID: " + answer.substr(0, 200));
            const auto uidsFrom = answer.find(' ', at + 10) + 1;
            m_uids += (m_uids.empty() ? "" : ",") + answer.substr(uidsFrom, answer.find(']', at) - uidsFrom);
        }
    }
    void removeAll()
    {
        if (m_uids.empty())
            return;
        try {
            m_raw.command("UID STORE " + m_uids + " +FLAGS.SILENT (\\Deleted)");
            m_raw.command("UID EXPUNGE " + m_uids);
            m_uids.clear();
        } catch (const std::exception& e) {
            std::cerr << "the benchmark's mail stays in bob's inbox (" << m_uids << "): " << e.what() << "\n";
        }
    }
    int inboxSize()
    {
        const std::string answer = m_raw.command("STATUS INBOX (MESSAGES)");
        const auto at = answer.find("MESSAGES ");
        return at == std::string::npos ? -1 : std::atoi(answer.c_str() + at + 9);
    }

private:
    mail::test::RawImap m_raw;
    std::string m_uids;
};

std::vector<double> column(const std::vector<Blocking>& v, double Blocking::*field)
{
    std::vector<double> out;
    for (const Blocking& b : v)
        out.push_back(b.*field);
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        stackDir();
        const std::string home = BobsWindow::prepareHome();
        // Only the ticks this benchmark runs: no push, and the clock is stopped below.
        ::setenv("KESTRIN_IMAP_IDLE", "0", 1);
        QApplication app(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        const int ticks = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;

        BobsWindow bob(home);
        bob.bobMoves(0);
        bob.game().replyScan().stopTicking();
        const std::string token = "tickbench" + std::to_string(::getpid());
        Filler filler;

        const Blocking idle = measure([](const std::function<void()>& finished) {
            processUntil([] { return false; }, 300);
            finished();
        });
        std::printf("UI thread blocked during one scan tick (longest gap between 1 ms timer events); idle floor "
                    "%.1f ms (CPU %.1f ms)\n",
                    idle.longestGapMs, idle.longestCpuGapMs);
        int added = 0;
        for (int size : {0, 1000, 20000}) {
            filler.add(size - added, token);
            added = size;
            const int inbox = filler.inboxSize();
            std::vector<Blocking> runs;
            for (int i = 0; i < ticks; ++i) {
                runs.push_back(
                    measure([&](const std::function<void()>& finished) { tickToItsEnd(bob.scan(), finished); }));
                const Blocking& b = runs.back();
                std::fprintf(stderr,
                             "  +%d mails, tick %d: blocked %.1f ms (CPU %.1f ms), tick CPU %.1f ms, wall %.1f ms\n",
                             size, i + 1, b.longestGapMs, b.longestCpuGapMs, b.cpuMs, b.wallMs);
            }
            if (bob.scan().phase() != session::ReplyScan::Phase::Scanning)
                throw std::runtime_error("the scan stopped waiting");
            std::printf("inbox +%d mails (%d in all):\n", size, inbox);
            printSpread("  UI thread blocked, wall gap", column(runs, &Blocking::longestGapMs));
            printSpread("  UI thread blocked, CPU gap ", column(runs, &Blocking::longestCpuGapMs));
            printSpread("  tick UI-thread CPU time    ", column(runs, &Blocking::cpuMs));
            printSpread("  tick wall time             ", column(runs, &Blocking::wallMs));
        }
        filler.removeAll();
        QDir(QString::fromStdString(home)).removeRecursively();
        if (bob.messagesShown())
            std::fprintf(stderr, "%d message boxes were shown (see above)\n", bob.messagesShown());
        std::printf("  target: UI thread blocked <= 5 ms at any size\n");
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_ScanTickUiBlock: %s\n", e.what());
        return 1;
    }
}
