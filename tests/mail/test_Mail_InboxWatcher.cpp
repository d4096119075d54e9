// The inbox watcher against the real loopback Dovecot (mail delivered by Postfix), and against
// small fake servers for what a real one does not do on demand: lack IDLE, hang up, fall silent.
#include "MailStack.h"
#include "ScriptedServer.h"

#include "mail/CurlSession.h"
#include "mail/InboxWatcher.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

using namespace kestrin::mail;
using namespace kestrin::mail::test;
using namespace std::chrono_literals;

namespace {

/// Generous: the running test Dovecot may only notice new mail on its periodic check.
constexpr auto kAnnounceWait = 30s;

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds within = kAnnounceWait)
{
    const auto end = std::chrono::steady_clock::now() + within;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

/// Counts announcements and keeps the watcher's debug lines. What the watcher calls shares
/// the counts with the listener: the watcher's thread may still log a last line after the
/// test that made the listener has ended.
struct Listener {
    struct Heard {
        std::atomic<int> announced{0};
        std::mutex mutex;
        std::string log;
    };
    std::shared_ptr<Heard> heard = std::make_shared<Heard>();
    std::atomic<int>& announced = heard->announced;

    std::function<void()> onNewMail()
    {
        return [heard = heard] { ++heard->announced; };
    }
    InboxWatcher::Options options(std::chrono::milliseconds reissue = 25min)
    {
        InboxWatcher::Options o;
        o.reissueInterval = reissue;
        o.firstRetryDelay = 50ms;
        o.longestRetryDelay = 200ms;
        o.debugLog = [heard = heard](const std::string& line) {
            std::lock_guard lock(heard->mutex);
            heard->log += line + "\n";
        };
        return o;
    }
    std::string debugLines()
    {
        std::lock_guard lock(heard->mutex);
        return heard->log;
    }
};

/// Alice mails bob over the real SMTP server; delivery to the inbox follows behind.
void mailBob(const std::string& subject)
{
    const MailAccount alice = account("alice");
    CurlSession smtp(alice, alice.smtpUrl, "smtp");
    const std::string message = "From: alice@example.test\r\nTo: bob@example.test\r\nSubject: " + subject +
                                "\r\n\r\nA test of the inbox watcher.\r\n";
    smtp.perform(CurlSession::Request::mail(alice.address, "bob@example.test", message));
}

/// Takes the test's mail out of bob's inbox again (best effort: the inbox is shared).
void removeFromBob(const std::string& subject)
{
    const MailAccount bob = account("bob");
    try {
        CurlSession imap(bob, bob.imapUrl, "imap");
        std::istringstream found(
            imap.perform(CurlSession::Request::run("/INBOX", "UID SEARCH SUBJECT \"" + subject + "\"")));
        for (std::string word; found >> word;) {
            if (word.find_first_not_of("0123456789") != std::string::npos)
                continue;
            imap.perform(CurlSession::Request::run("/INBOX", "UID STORE " + word + " +FLAGS.SILENT (\\Deleted)"));
            imap.perform(CurlSession::Request::run("/INBOX", "UID EXPUNGE " + word));
        }
    } catch (const std::exception&) {
    }
}

/// An IMAP server with IDLE whose client the test can send news to, or hang up on.
class IdleServer {
public:
    IdleServer()
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        ::listen(m_listen, 4);
        m_thread = std::thread([this] { run(); });
    }
    ~IdleServer()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_listen);
    }

    MailAccount account() const
    {
        MailAccount a;
        a.address = a.userName = "bob@example.test";
        a.password = "Pa55-word";
        a.imapUrl = "imap://127.0.0.1:" + std::to_string(m_port);
        a.timeoutSeconds = 5;
        return a;
    }
    /// What EXAMINE reports from the next session on.
    void setInbox(int exists, int uidNext)
    {
        std::lock_guard lock(m_mutex);
        m_exists = exists;
        m_uidNext = uidNext;
    }
    /// Sends to the client now, as news while it idles.
    void tell(const std::string& lines)
    {
        std::lock_guard lock(m_mutex);
        if (m_client >= 0)
            ::send(m_client, lines.data(), lines.size(), MSG_NOSIGNAL);
    }
    void hangUp()
    {
        std::lock_guard lock(m_mutex);
        if (m_client >= 0)
            ::shutdown(m_client, SHUT_RDWR);
    }
    /// Accepts IDLE and hangs up at once, as some servers and middleboxes do.
    void dropEveryIdle() { m_dropIdle = true; }
    int sessions() const { return m_sessions; }
    int idles() const { return m_idles; }
    bool idling() const { return m_idling; }
    std::vector<std::string> lines() const
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }

private:
    std::string answer(const std::string& line)
    {
        std::istringstream in(line);
        std::string tag, cmd;
        in >> tag >> cmd;
        if (m_idling) {
            m_idling = false;
            return line == "DONE" ? m_idleTag + " OK Idle completed\r\n" : "* BAD expected DONE\r\n";
        }
        if (cmd == "CAPABILITY")
            return "* CAPABILITY IMAP4rev1 IDLE\r\n" + tag + " OK done\r\n";
        if (cmd == "EXAMINE")
            return "* " + std::to_string(m_exists) +
                   " EXISTS\r\n* 0 RECENT\r\n* OK [UIDVALIDITY 7] ok\r\n* OK [UIDNEXT " + std::to_string(m_uidNext) +
                   "] ok\r\n" + tag + " OK [READ-ONLY] examined\r\n";
        if (cmd == "IDLE") {
            ++m_idles;
            m_idling = true;
            m_idleTag = tag;
            return "+ idling\r\n";
        }
        if (cmd == "LOGOUT")
            return "* BYE bye\r\n" + tag + " OK done\r\n";
        return tag + " OK done\r\n";  // LOGIN
    }

    void run()
    {
        while (!m_stop) {
            pollfd p{m_listen, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            {
                std::lock_guard lock(m_mutex);
                m_client = fd;
                m_idling = false;
                ++m_sessions;
            }
            tell("* OK fake IMAP ready\r\n");
            std::string buffer;
            while (!m_stop) {
                pollfd q{fd, POLLIN, 0};
                if (::poll(&q, 1, 20) <= 0)
                    continue;
                char chunk[4096];
                const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
                if (got <= 0)
                    break;
                buffer.append(chunk, static_cast<std::size_t>(got));
                for (auto eol = buffer.find("\r\n"); eol != std::string::npos; eol = buffer.find("\r\n")) {
                    const std::string line = buffer.substr(0, eol);
                    buffer.erase(0, eol + 2);
                    std::lock_guard lock(m_mutex);
                    m_lines.push_back(line);
                    const std::string reply = answer(line);
                    ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
                    if (m_dropIdle && m_idling)
                        ::shutdown(fd, SHUT_RDWR);
                }
            }
            std::lock_guard lock(m_mutex);
            m_client = -1;
            m_idling = false;
            ::close(fd);
        }
    }

    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    int m_client = -1;
    int m_exists = 1;
    int m_uidNext = 2;
    std::string m_idleTag;
    std::atomic<bool> m_idling{false};
    std::atomic<bool> m_dropIdle{false};
    std::atomic<int> m_sessions{0};
    std::atomic<int> m_idles{0};
    std::vector<std::string> m_lines;
    std::thread m_thread;
};

}  // namespace

// Bob's watcher announces a mail that reaches his inbox while it idles, over each way the
// server can be reached, and with IDLE issued again every few hundred milliseconds (each
// re-issue is a chance for the server to slip the news into the answer to DONE).
TEST(InboxWatcher, AnnouncesMailDeliveredWhileIdling)
{
    REQUIRE_MAILSTACK();
    struct Case {
        Tls tls;
        std::chrono::milliseconds reissue;
    };
    for (const Case& c :
         {Case{Tls::None, 25min}, Case{Tls::StartTls, 25min}, Case{Tls::Implicit, 25min}, Case{Tls::None, 300ms}}) {
        SCOPED_TRACE("tls " + std::to_string(static_cast<int>(c.tls)) + ", re-issue every " +
                     std::to_string(c.reissue.count()) + " ms");
        Listener listener;
        InboxWatcher watcher(account("bob", c.tls), listener.onNewMail(), listener.options(c.reissue));
        watcher.start();
        ASSERT_TRUE(eventually([&] { return watcher.state() == InboxWatcher::State::Idling; }))
            << listener.debugLines();
        if (c.reissue < 1s)
            std::this_thread::sleep_for(3 * c.reissue);  // a few rounds of DONE and IDLE first
        const int before = listener.announced;
        const std::string subject = "watch " + uniqueToken();
        mailBob(subject);
        EXPECT_TRUE(eventually([&] { return listener.announced > before; })) << listener.debugLines();
        EXPECT_TRUE(watcher.supported());
        watcher.stop();
        EXPECT_EQ(watcher.state(), InboxWatcher::State::Stopped);
        EXPECT_EQ(listener.debugLines().find("bob-pw"), std::string::npos) << "the password reached the log";
        removeFromBob(subject);
    }
}

// A certificate the account does not trust: no connection, no announcement, nothing but
// quiet retries, and it still stops at once.
TEST(InboxWatcher, UntrustedCertificateNeverConnects)
{
    REQUIRE_MAILSTACK();
    for (const char* caFile : {"/etc/ssl/certs/ca-certificates.crt", ""}) {
        SCOPED_TRACE(std::string("CA file \"") + caFile + "\"");
        MailAccount bob = account("bob", Tls::Implicit);
        bob.caFile = caFile;
        Listener listener;
        InboxWatcher watcher(bob, listener.onNewMail(), listener.options());
        watcher.start();
        // Two failed attempts: the first, and the retry after the back-off.
        ASSERT_TRUE(eventually([&] {
            const std::string log = listener.debugLines();
            const auto first = log.find("could not connect");
            return first != std::string::npos && log.find("could not connect", first + 1) != std::string::npos;
        })) << listener.debugLines();
        EXPECT_NE(watcher.state(), InboxWatcher::State::Idling);
        EXPECT_TRUE(watcher.supported());
        EXPECT_EQ(listener.debugLines().find("idling"), std::string::npos);
        watcher.stop();
        EXPECT_EQ(listener.announced, 0);
    }
}

// A server without IDLE: the watcher says so, sends no IDLE and ends; polling is all there is.
TEST(InboxWatcher, ServerWithoutIdleIsNotSupported)
{
    ScriptedServer server("* OK fake IMAP ready\r\n", ScriptedServer::imap(""));
    MailAccount a;
    a.userName = "bob@example.test";
    a.password = "Pa55-word";
    a.imapUrl = "imap://127.0.0.1:" + std::to_string(server.port());
    a.timeoutSeconds = 5;
    Listener listener;
    InboxWatcher watcher(a, listener.onNewMail(), listener.options());
    EXPECT_TRUE(watcher.supported()) << "not known before the server was asked";
    watcher.start();
    ASSERT_TRUE(eventually([&] { return !watcher.supported(); }, 10s)) << listener.debugLines();
    EXPECT_EQ(watcher.state(), InboxWatcher::State::Unsupported);
    for (const auto& step : server.steps())
        EXPECT_EQ(step.line.find("IDLE"), std::string::npos) << step.line;
    watcher.stop();
    EXPECT_FALSE(watcher.supported()) << "stopping does not forget what the server lacks";
    EXPECT_EQ(listener.announced, 0);
}

// The server hangs up on an idling watcher: it reconnects by itself and announces the next
// mail; mail that came while it was away is announced once it is back.
TEST(InboxWatcher, ReconnectsAfterADropAndAnnouncesTheNextMail)
{
    IdleServer server;
    Listener listener;
    InboxWatcher watcher(server.account(), listener.onNewMail(), listener.options());
    watcher.start();
    ASSERT_TRUE(eventually([&] { return server.idling(); }, 10s)) << listener.debugLines();
    EXPECT_EQ(listener.announced, 0) << "the mail already there is not news";

    // Nothing came while away: back idling without an announcement.
    server.hangUp();
    ASSERT_TRUE(eventually([&] { return server.sessions() == 2 && server.idling(); }, 10s)) << listener.debugLines();
    EXPECT_EQ(listener.announced, 0);

    server.tell("* 2 EXISTS\r\n* 1 RECENT\r\n");
    ASSERT_TRUE(eventually([&] { return listener.announced == 1; }, 10s)) << listener.debugLines();

    // Two more mails came while no connection watched.
    server.setInbox(4, 5);
    server.hangUp();
    ASSERT_TRUE(eventually([&] { return server.sessions() == 3 && server.idling(); }, 10s)) << listener.debugLines();
    EXPECT_TRUE(eventually([&] { return listener.announced == 2; }, 10s)) << listener.debugLines();

    // Deletions and flag changes by the game's own connection are not new mail.
    server.tell("* 1 EXPUNGE\r\n* 3 EXISTS\r\n* 2 FETCH (FLAGS (\\Seen))\r\n* OK Still here\r\n");
    server.tell("* 4 EXISTS\r\n");
    ASSERT_TRUE(eventually([&] { return listener.announced >= 3; }, 10s)) << listener.debugLines();
    watcher.stop();
    EXPECT_EQ(listener.announced, 3) << listener.debugLines();
}

// IDLE is ended with DONE and issued again at the interval, and news still arrives after.
TEST(InboxWatcher, ReissuesIdleAtTheInterval)
{
    IdleServer server;
    Listener listener;
    InboxWatcher watcher(server.account(), listener.onNewMail(), listener.options(100ms));
    watcher.start();
    ASSERT_TRUE(eventually([&] { return server.idles() >= 4; }, 10s)) << listener.debugLines();
    EXPECT_EQ(server.sessions(), 1) << "re-issued on the same connection";
    ASSERT_TRUE(eventually([&] { return server.idling(); }, 10s));
    server.tell("* 2 EXISTS\r\n");
    EXPECT_TRUE(eventually([&] { return listener.announced == 1; }, 10s)) << listener.debugLines();
    watcher.stop();

    // Every IDLE but the last was ended by DONE before the next command.
    const auto lines = server.lines();
    std::string previous;
    for (const auto& line : lines) {
        if (line.find(" IDLE") != std::string::npos && previous.find(" IDLE") != std::string::npos)
            ADD_FAILURE() << "IDLE issued again without DONE";
        if (!line.empty())
            previous = line;
    }
}

// stop() ends every wait at once: while idling, while signing on to a server that never
// answers, and while waiting to retry. The account's timeout is an hour and the re-issue
// interval a day, so a stop that waited for either would hang the test.
TEST(InboxWatcher, StopEndsEveryWait)
{
    Listener listener;
    {
        IdleServer server;
        MailAccount a = server.account();
        a.timeoutSeconds = 3600;
        InboxWatcher watcher(a, listener.onNewMail(), listener.options(24h));
        watcher.start();
        // Idling on both sides: a stop while the server's answer to IDLE is still on its way
        // cuts the connection instead.
        ASSERT_TRUE(eventually([&] { return server.idling() && watcher.state() == InboxWatcher::State::Idling; }, 10s))
            << listener.debugLines();
        watcher.stop();
        EXPECT_EQ(watcher.state(), InboxWatcher::State::Stopped);
        // Said goodbye: DONE, then LOGOUT.
        ASSERT_TRUE(eventually(
            [&] { return server.lines().size() >= 2 && server.lines().back().find("LOGOUT") != std::string::npos; },
            10s))
            << listener.debugLines();
        // And it starts again after a stop.
        watcher.start();
        EXPECT_TRUE(eventually([&] { return server.sessions() == 2 && server.idling(); }, 10s));
    }
    {
        // Never sends its greeting.
        ScriptedServer silent("* OK fake IMAP ready\r\n", ScriptedServer::imap(""), 0, ScriptedServer::Cut::Stall);
        MailAccount a;
        a.imapUrl = "imap://127.0.0.1:" + std::to_string(silent.port());
        a.timeoutSeconds = 3600;
        InboxWatcher watcher(a, listener.onNewMail(), listener.options());
        watcher.start();
        ASSERT_TRUE(eventually([&] { return listener.debugLines().find("connecting to") != std::string::npos; }, 10s));
        std::this_thread::sleep_for(100ms);  // inside libcurl's wait for the greeting
        watcher.stop();
        EXPECT_EQ(watcher.state(), InboxWatcher::State::Stopped);
    }
    {
        InboxWatcher::Options o = listener.options();
        o.firstRetryDelay = o.longestRetryDelay = 24h;
        MailAccount a;
        a.imapUrl = "imap://127.0.0.1:1";  // nothing listens there
        InboxWatcher watcher(a, listener.onNewMail(), o);
        watcher.start();
        ASSERT_TRUE(eventually([&] { return watcher.state() == InboxWatcher::State::WaitingToRetry; }, 10s));
        watcher.stop();
        EXPECT_EQ(watcher.state(), InboxWatcher::State::Stopped);
    }
    EXPECT_EQ(listener.announced, 0);
}

// Logins a watcher makes: a server without IDLE is asked once for the account, however often
// the game starts the watch again after its scans; a server that takes IDLE and drops it at
// once is backed off, doubling, instead of reconnected to for ever.
TEST(InboxWatcher, LoginsStayFewAgainstServersWithoutOrDroppingIdle)
{
    {
        ScriptedServer server("* OK fake IMAP ready\r\n", ScriptedServer::imap(""));
        MailAccount a;
        a.userName = "bob@example.test";
        a.password = "Pa55-word";
        a.imapUrl = "imap://127.0.0.1:" + std::to_string(server.port());
        Listener listener;
        InboxWatcher watcher(a, listener.onNewMail(), listener.options());
        for (int scan = 0; scan < 10; ++scan) {
            watcher.start();  // as after every scan
            ASSERT_TRUE(eventually([&] { return !watcher.supported(); }, 10s)) << listener.debugLines();
            watcher.stop();
        }
        int logins = 0;
        for (const auto& step : server.steps())
            logins += step.line.find(" LOGIN ") != std::string::npos;
        EXPECT_EQ(logins, 1) << "no IDLE here is remembered for the account";
        EXPECT_EQ(watcher.connections(), 1);
    }
    {
        IdleServer server;
        server.dropEveryIdle();
        Listener listener;
        InboxWatcher::Options o = listener.options();
        o.firstRetryDelay = 100ms;
        o.longestRetryDelay = 800ms;
        InboxWatcher watcher(server.account(), listener.onNewMail(), o);
        watcher.start();
        std::this_thread::sleep_for(3s);
        watcher.stop();
        // 100 + 200 + 400 + 800 + 800 ms of waiting fit in 3 s: six sessions at most, where
        // reconnecting at the first delay each time would have made about thirty.
        EXPECT_GE(server.sessions(), 3) << listener.debugLines();
        EXPECT_LE(server.sessions(), 6) << listener.debugLines();
        EXPECT_EQ(listener.announced, 0);
    }
}

// A host name that takes 20 seconds to resolve: stop() and the watcher's end come at once,
// whenever they are called, and no announcement follows.
TEST(InboxWatcher, StopNeverWaitsForAStalledResolver)
{
    std::atomic<int> lookups{0};
    Listener listener;
    InboxWatcher::Options o = listener.options();
    o.resolve = [&](const std::string&, int) {
        ++lookups;
        std::this_thread::sleep_for(20s);
        return std::vector<ResolvedAddress>{};
    };
    MailAccount a;
    a.imapUrl = "imap://mail.example.test:143";
    a.timeoutSeconds = 60;
    std::chrono::steady_clock::duration longest{};
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "stopped");
        auto watcher = std::make_unique<InboxWatcher>(a, listener.onNewMail(), o);
        const int before = lookups;
        watcher->start();
        ASSERT_TRUE(eventually([&] { return lookups > before; }, 10s));
        std::this_thread::sleep_for(100ms);
        const auto start = std::chrono::steady_clock::now();
        if (destroy)
            watcher.reset();
        else
            watcher->stop();
        longest = std::max(longest, std::chrono::steady_clock::now() - start);
        if (!destroy) {
            EXPECT_EQ(watcher->state(), InboxWatcher::State::Stopped);
        }
    }
    EXPECT_LT(longest, 200ms) << "stop() waited on the name lookup";
    std::cout << "longest stop() with a stalled resolver: "
              << std::chrono::duration_cast<std::chrono::microseconds>(longest).count() << " us\n";
    EXPECT_EQ(listener.announced, 0);
}

// A reply that reached the inbox after the move was mailed and before the watch connected
// is announced as soon as it connects; an inbox unchanged since then is not news.
TEST(InboxWatcher, AnnouncesMailThatCameSinceTheMoveWasMailed)
{
    struct Case {
        const char* what;
        InboxMark baseline;  // the fake inbox has UIDVALIDITY 7, UIDNEXT 3 when the watch connects
        int announced;
    } cases[] = {
        {"one mail since", {7, 2}, 1},
        {"nothing since", {7, 3}, 0},
        {"the inbox was recreated since", {6, 3}, 1},
        {"no mark", {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        IdleServer server;
        server.setInbox(2, 3);
        Listener listener;
        InboxWatcher watcher(server.account(), listener.onNewMail(), listener.options());
        watcher.setBaseline(c.baseline);
        watcher.start();
        ASSERT_TRUE(eventually([&] { return server.idling(); }, 10s)) << listener.debugLines();
        EXPECT_EQ(listener.announced, c.announced) << listener.debugLines();
        // Handed over once: a reconnect compares with what the watch last saw.
        server.hangUp();
        ASSERT_TRUE(eventually([&] { return server.sessions() == 2 && server.idling(); }, 10s));
        EXPECT_EQ(listener.announced, c.announced) << listener.debugLines();
        watcher.stop();
    }
}
