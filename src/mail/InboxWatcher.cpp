#include "mail/InboxWatcher.h"

#include "mail/MailService.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace kestrin::mail {

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

/// What the watcher's threads share with it. A thread holds this, so a watcher may be
/// destroyed while a thread it left behind still waits on the network.
struct InboxWatcher::Shared {
    MailAccount account;
    std::function<void()> onNewMail;
    Options options;

    std::mutex mutex;  ///< guards what follows
    State state = State::Stopped;
    bool unsupported = false;  ///< the server lacks IDLE: never asked again for this account
    bool markKnown = false;
    InboxMark mark;           ///< the inbox when last seen by a connection
    uint32_t seenExists = 0;  ///< its message count then
    InboxMark baseline;       ///< the inbox just before the move was mailed
    std::atomic<int> connections{0};

    void debug(const std::string& line) const
    {
        if (options.debugLog)
            options.debugLog("inbox watcher: " + line);
    }
};

/// One run of the watcher's thread, from start() to stop().
struct InboxWatcher::Run {
    std::atomic<bool> stopping{false};
    int wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);  ///< written by stop() to end any wait
    std::recursive_mutex callbackMutex;                     ///< held while onNewMail runs; stop() takes it
    std::mutex connectionMutex;
    ImapConnection* connection = nullptr;  ///< cut by stop() unless the thread only idles
    bool onlyWaiting = false;              ///< in the idle wait, where a wake-up ends it politely

    ~Run()
    {
        if (wakeFd >= 0)
            ::close(wakeFd);
    }
};

namespace {

enum class Outcome { Dropped, DroppedAfterIdling, Unsupported, Stopping };

}  // namespace

InboxWatcher::InboxWatcher(MailAccount account, std::function<void()> onNewMail, Options options)
    : m_shared(std::make_shared<Shared>())
{
    m_shared->account = std::move(account);
    m_shared->onNewMail = std::move(onNewMail);
    m_shared->options = std::move(options);
}

InboxWatcher::InboxWatcher(MailAccount account, std::function<void()> onNewMail)
    : InboxWatcher(std::move(account), std::move(onNewMail), Options())
{}

InboxWatcher::~InboxWatcher() { stop(); }

InboxWatcher::State InboxWatcher::state() const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->state;
}

int InboxWatcher::connections() const { return m_shared->connections; }

void InboxWatcher::setBaseline(InboxMark mark)
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->baseline = mark;
}

void InboxWatcher::stop()
{
    const std::shared_ptr<Run> run = std::move(m_run);
    if (!run)
        return;
    {
        // After this no announcement starts, and one under way has ended (unless stop() is
        // called from it, on the same thread).
        std::lock_guard callbacks(run->callbackMutex);
        run->stopping = true;
    }
    {
        // Connecting, signing on or waiting for an answer: only cutting the connection ends
        // that at once. An idling thread wakes and says goodbye itself; it is woken only after
        // this, since once awake it is no longer only waiting.
        std::lock_guard lock(run->connectionMutex);
        if (run->connection && !run->onlyWaiting)
            run->connection->cut();
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(run->wakeFd, &one, sizeof one);
    std::lock_guard lock(m_shared->mutex);
    if (m_shared->state != State::Unsupported)
        m_shared->state = State::Stopped;
}

namespace {

/// Sleeps until the delay is over or the wake-up comes; false when stopping.
bool pause(int wakeFd, const std::atomic<bool>& stopping, std::chrono::milliseconds delay)
{
    pollfd p{wakeFd, POLLIN, 0};
    const auto end = Clock::now() + delay;
    while (!stopping) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0)
            return true;
        ::poll(&p, 1, static_cast<int>(std::min<long long>(left, std::numeric_limits<int>::max())));
    }
    return false;
}

}  // namespace

struct InboxWatcher::Watch {
    std::shared_ptr<InboxWatcher::Shared>& shared;
    std::shared_ptr<InboxWatcher::Run>& run;
    std::chrono::milliseconds idled{0};

    void setState(InboxWatcher::State s)
    {
        std::lock_guard lock(shared->mutex);
        if (!run->stopping && shared->state != InboxWatcher::State::Unsupported)
            shared->state = s;
    }
    void announce()
    {
        std::lock_guard callbacks(run->callbackMutex);
        if (run->stopping)
            return;
        shared->debug("new mail");
        try {
            if (shared->onNewMail)
                shared->onNewMail();
        } catch (...) {
            shared->debug("the new-mail handler failed");
        }
    }
    void remember(const ImapConnection::Mailbox& box)
    {
        std::lock_guard lock(shared->mutex);
        shared->markKnown = true;
        shared->mark = {box.uidValidity, box.uidNext};
        shared->seenExists = box.exists;
    }

    Outcome once();
};

Outcome InboxWatcher::Watch::once()
{
    ImapConnection conn(shared->account, {shared->options.resolve});
    struct Registered {
        InboxWatcher::Run& run;
        Registered(InboxWatcher::Run& r, ImapConnection& c) : run(r)
        {
            std::lock_guard lock(run.connectionMutex);
            run.connection = &c;
            if (run.stopping)
                c.cut();
        }
        ~Registered()
        {
            std::lock_guard lock(run.connectionMutex);
            run.connection = nullptr;
        }
    } registered(*run, conn);
    auto waiting = [&](bool only) {
        std::lock_guard lock(run->connectionMutex);
        run->onlyWaiting = only;
        return !run->stopping;
    };

    ServerUrl server;
    try {
        server = parseServerUrl(shared->account.imapUrl, "imap");
    } catch (const MailError& e) {
        shared->debug(std::string("unusable account: ") + e.what());
        return Outcome::Unsupported;
    }
    bool idling = false;
    try {
        shared->debug("connecting to " + server.host);
        ++shared->connections;
        conn.open();
        if (!conn.hasCapability("IDLE") && !conn.hasCapability("IMAP4rev2")) {  // IMAP4rev2 has IDLE built in
            shared->debug("the server does not offer IDLE");
            conn.close();
            return Outcome::Unsupported;
        }
        // Read-only: watching must not take the \Recent flags from the game's own connection.
        ImapConnection::Mailbox box = conn.select("INBOX", true);
        {
            // Mail that came while no connection watched, or since the move was mailed, is
            // announced now, once.
            std::unique_lock lock(shared->mutex);
            const InboxMark baseline = std::exchange(shared->baseline, {});
            const bool sinceBaseline = baseline.uidValidity != 0 && (box.uidValidity != baseline.uidValidity ||
                                                                     (box.uidNext && box.uidNext > baseline.uidNext));
            const bool sinceLastSeen =
                shared->markKnown && (box.uidValidity != shared->mark.uidValidity ||
                                      (box.uidNext && shared->mark.uidNext && box.uidNext > shared->mark.uidNext) ||
                                      box.exists > shared->seenExists);
            lock.unlock();
            remember(box);
            if (sinceBaseline || sinceLastSeen) {
                shared->debug(sinceBaseline ? "mail came since the move was mailed" : "mail came while disconnected");
                announce();
            }
        }

        for (;;) {
            try {
                conn.idle();
            } catch (const MailError& e) {
                if (!conn.lastRefused())
                    throw;
                shared->debug(std::string("IDLE was refused: ") + e.what());
                conn.close();
                return Outcome::Unsupported;
            }
            if (!idling)
                shared->debug("idling");
            idling = true;
            // Only waiting from here on, so a stop says goodbye; the state says so after that.
            bool stopping = !waiting(true);
            setState(InboxWatcher::State::Idling);
            const auto idleStart = Clock::now();

            // Until the interval is over, the server says something, or stop().
            const auto reissueAt = idleStart + shared->options.reissueInterval;
            // News that came before the server took IDLE is already read.
            bool woken = conn.selected().exists > box.exists;
            while (!stopping && !woken) {
                if (conn.hasBufferedInput()) {
                    woken = true;
                    break;
                }
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(reissueAt - Clock::now());
                if (left.count() <= 0)
                    break;
                pollfd fds[2] = {{conn.idleSocket(), POLLIN, 0}, {run->wakeFd, POLLIN, 0}};
                const int ready = ::poll(
                    fds, 2, static_cast<int>(std::min<long long>(left.count(), std::numeric_limits<int>::max())));
                if (run->stopping)
                    stopping = true;
                else if (ready > 0 && fds[0].revents)
                    woken = true;
            }
            waiting(false);
            idled += std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - idleStart);
            if (stopping) {
                // A goodbye that never waits long: DONE, then LOGOUT.
                conn.setTimeout(1);
                try {
                    conn.idleDone();
                } catch (const MailError& e) {
                    shared->debug(std::string("no goodbye: ") + e.what());
                }
                conn.close();
                return Outcome::Stopping;
            }
            conn.idleDone();  // reads whatever the server said meanwhile
            // Deletions by the game's own connection shrink the count the new mail grows.
            const uint32_t expunged = std::min(box.exists, conn.expungedByLastCommand());
            box.exists -= expunged;
            bool news = conn.selected().exists > box.exists;
            if (woken && !news) {
                // A count that did not grow may still hide new mail behind a deletion.
                try {
                    const auto status = conn.status("INBOX");
                    std::lock_guard lock(shared->mutex);
                    news = status.uidNext && shared->mark.uidNext && status.uidNext > shared->mark.uidNext;
                    if (status.uidNext)
                        box.uidNext = status.uidNext;
                } catch (const MailError&) {
                    if (!conn.lastRefused())
                        throw;
                }
            }
            // News may also come with the answers to DONE or STATUS.
            news = news || conn.selected().exists > box.exists;
            box.exists = conn.selected().exists;
            remember(box);
            if (news)
                announce();
        }
    } catch (const MailError& e) {
        if (run->stopping)
            return Outcome::Stopping;
        shared->debug(std::string(idling ? "the connection was lost: " : "could not connect: ") + e.what());
        return idling ? Outcome::DroppedAfterIdling : Outcome::Dropped;
    }
}

void InboxWatcher::start()
{
    {
        std::lock_guard lock(m_shared->mutex);
        if (m_shared->unsupported)
            return;  // the server lacks IDLE: the tick alone looks for mail
        if (m_run && !m_run->stopping)
            return;
        m_shared->state = State::Connecting;
    }
    auto run = std::make_shared<Run>();
    m_run = run;
    std::thread([shared = m_shared, run] {
        auto s = shared;
        auto r = run;
        Watch watch{s, r};
        auto delay = s->options.firstRetryDelay;
        while (!r->stopping) {
            watch.setState(State::Connecting);
            watch.idled = {};
            const Outcome outcome = watch.once();
            if (outcome == Outcome::Unsupported) {
                std::lock_guard lock(s->mutex);
                s->unsupported = true;
                s->state = State::Unsupported;
                return;
            }
            if (outcome == Outcome::Stopping || r->stopping)
                break;
            // Only a connection that idled a good while was a good one: its loss is a passing
            // fault, tried again soon. A server that keeps dropping IDLE is backed off.
            if (outcome == Outcome::DroppedAfterIdling && watch.idled >= s->options.settledIdle)
                delay = s->options.firstRetryDelay;
            watch.setState(State::WaitingToRetry);
            s->debug("reconnecting in " + std::to_string(delay.count()) + " ms");
            if (!pause(r->wakeFd, r->stopping, delay))
                break;
            delay = std::min(delay * 2, s->options.longestRetryDelay);
        }
        watch.setState(State::Stopped);
    }).detach();
}

}  // namespace kestrin::mail
