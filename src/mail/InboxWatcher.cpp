#include "mail/InboxWatcher.h"

#include "mail/CurlSession.h"
#include "mail/MailService.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kestrin::mail {

namespace {

using Clock = std::chrono::steady_clock;

/// No answer the watcher waits for is this large; a server that sends more is not trusted.
constexpr std::size_t kMaxResponse = 1 << 20;

std::string upper(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

std::vector<std::string> words(const std::string& line)
{
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ')
            ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ')
            ++i;
        if (i > start)
            out.push_back(line.substr(start, i - start));
    }
    return out;
}

std::optional<unsigned long> number(const std::string& s)
{
    if (s.empty() || s.size() > 10 || !std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); }))
        return std::nullopt;
    return std::stoul(s);
}

/// The value of a response code such as "[UIDNEXT 42]" in an untagged OK, if it is there.
std::string responseCode(const std::string& line, const std::string& code)
{
    const std::string u = upper(line);
    const auto at = u.find("[" + code + " ");
    if (at == std::string::npos)
        return {};
    const auto start = at + code.size() + 2;
    const auto end = line.find(']', start);
    return end == std::string::npos ? std::string() : line.substr(start, end - start);
}

}  // namespace

/// The watcher's one connection after libcurl has signed it on: lines in, commands out,
/// every wait ended early by stop().
struct InboxWatcher::Connection {
    CURL* curl = nullptr;
    curl_socket_t socket = CURL_SOCKET_BAD;
    int wakeFd = -1;
    const std::atomic<bool>* stopping = nullptr;
    std::function<void()> beforeWait;  ///< runs whenever everything received has been read
    std::string in;

    enum class Read { Line, Timeout, Closed, Stop };

    bool send(const std::string& bytes, Clock::time_point deadline)
    {
        std::size_t done = 0;
        while (done < bytes.size()) {
            std::size_t n = 0;
            const CURLcode rc = curl_easy_send(curl, bytes.data() + done, bytes.size() - done, &n);
            if (rc == CURLE_OK) {
                done += n;
                continue;
            }
            if (rc != CURLE_AGAIN || wait(POLLOUT, deadline) != Read::Line)
                return false;
        }
        return true;
    }

    /// One whole response line, with any literal it announces folded in.
    Read readLine(std::string& line, Clock::time_point deadline)
    {
        for (;;) {
            if (takeLine(line))
                return Read::Line;
            if (in.size() > kMaxResponse)
                return Read::Closed;
            char chunk[4096];
            std::size_t n = 0;
            const CURLcode rc = curl_easy_recv(curl, chunk, sizeof chunk, &n);
            if (rc == CURLE_OK && n > 0) {
                in.append(chunk, n);
                continue;
            }
            if (rc != CURLE_AGAIN)
                return Read::Closed;  // n == 0: the server hung up
            if (beforeWait)
                beforeWait();
            const Read r = wait(POLLIN, deadline);
            if (r != Read::Line)
                return r;
        }
    }

    Read wait(short events, Clock::time_point deadline)
    {
        for (;;) {
            if (*stopping)
                return Read::Stop;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                return Read::Timeout;
            pollfd fds[2] = {{socket, events, 0}, {wakeFd, POLLIN, 0}};
            const int ready =
                ::poll(fds, 2, static_cast<int>(std::min<long long>(left, std::numeric_limits<int>::max())));
            if (ready < 0 && errno != EINTR)
                return Read::Closed;
            if (*stopping)
                return Read::Stop;
            if (ready > 0 && fds[0].revents)
                return Read::Line;  // readable, writable or hung up: the next call tells which
        }
    }

private:
    bool takeLine(std::string& line)
    {
        std::size_t from = 0;
        for (;;) {
            const auto eol = in.find('\n', from);
            if (eol == std::string::npos)
                return false;
            std::size_t end = eol;
            if (end > from && in[end - 1] == '\r')
                --end;
            // "{N}" or "{N+}" at the end of a line: N bytes of data follow, then the line goes on.
            if (end > from && in[end - 1] == '}') {
                const auto open = in.rfind('{', end - 1);
                if (open != std::string::npos && open >= from) {
                    std::string digits = in.substr(open + 1, end - 1 - (open + 1));
                    if (!digits.empty() && digits.back() == '+')
                        digits.pop_back();
                    if (const auto size = number(digits)) {
                        if (*size > kMaxResponse) {
                            in.assign(kMaxResponse + 1, ' ');  // refused as too large
                            return false;
                        }
                        if (in.size() < eol + 1 + *size)
                            return false;
                        from = eol + 1 + *size;
                        continue;
                    }
                }
            }
            line = in.substr(0, end);
            in.erase(0, eol + 1);
            return true;
        }
    }
};

InboxWatcher::InboxWatcher(MailAccount account, std::function<void()> onNewMail, Options options)
    : m_account(std::move(account)), m_onNewMail(std::move(onNewMail)), m_options(std::move(options)),
      m_wakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    // libcurl's global set-up is done here, on the owner's thread, before the watcher's own
    // thread makes its first handle.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

InboxWatcher::InboxWatcher(MailAccount account, std::function<void()> onNewMail)
    : InboxWatcher(std::move(account), std::move(onNewMail), Options())
{}

InboxWatcher::~InboxWatcher()
{
    stop();
    join();
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

void InboxWatcher::start()
{
    if (m_thread.joinable() && !m_stopping && m_state != State::Unsupported)
        return;
    join();
    m_stopping = false;
    std::uint64_t drained = 0;
    while (::read(m_wakeFd, &drained, sizeof drained) > 0) {
    }
    m_state = State::Connecting;
    m_thread = std::thread([this] { run(); });
}

void InboxWatcher::stop()
{
    if (!m_thread.joinable())
        return;
    m_stopping = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(m_wakeFd, &one, sizeof one);
    {
        // While libcurl connects or signs on, only cutting the socket ends its wait at once.
        std::lock_guard lock(m_socketMutex);
        if (m_socket >= 0)
            ::shutdown(m_socket, SHUT_RDWR);
    }
    if (std::this_thread::get_id() != m_thread.get_id())
        join();
}

void InboxWatcher::join()
{
    if (m_thread.joinable() && std::this_thread::get_id() != m_thread.get_id())
        m_thread.join();
}

void InboxWatcher::debug(const std::string& line) const
{
    if (m_options.debugLog)
        m_options.debugLog("inbox watcher: " + line);
}

bool InboxWatcher::pause(std::chrono::milliseconds delay)
{
    pollfd p{m_wakeFd, POLLIN, 0};
    const auto end = Clock::now() + delay;
    while (!m_stopping) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0)
            return true;
        ::poll(&p, 1, static_cast<int>(std::min<long long>(left, std::numeric_limits<int>::max())));
    }
    return false;
}

void InboxWatcher::run()
{
    auto delay = m_options.firstRetryDelay;
    while (!m_stopping) {
        m_state = State::Connecting;
        const Outcome outcome = watchOnce();
        if (outcome == Outcome::Unsupported) {
            m_state = State::Unsupported;
            return;
        }
        if (outcome == Outcome::Stopping || m_stopping)
            break;
        // A connection that idled was good: its loss is a passing fault, tried again soon.
        if (outcome == Outcome::DroppedAfterIdling)
            delay = m_options.firstRetryDelay;
        m_state = State::WaitingToRetry;
        debug("reconnecting in " + std::to_string(delay.count()) + " ms");
        if (!pause(delay))
            break;
        delay = std::min(delay * 2, m_options.longestRetryDelay);
    }
    m_state = State::Stopped;
}

InboxWatcher::Outcome InboxWatcher::watchOnce()
{
    ServerUrl server;
    try {
        server = parseServerUrl(m_account.imapUrl, "imap");
    } catch (const MailError& e) {
        debug(std::string("unusable account: ") + e.what());
        return Outcome::Unsupported;
    }
    std::unique_ptr<CURL, void (*)(CURL*)> handle(curl_easy_init(), curl_easy_cleanup);
    CURL* c = handle.get();
    if (!c)
        return Outcome::Dropped;

    std::string url = m_account.imapUrl;
    while (!url.empty() && url.back() == '/')
        url.pop_back();
    setUpServerConnection(c, m_account, server, "imap");
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    // Connect, TLS and sign on only; the watcher speaks IMAP itself from then on.
    curl_easy_setopt(c, CURLOPT_CONNECT_ONLY, 1L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, std::max(1, m_account.timeoutSeconds) * 1000L);
    char errorBuffer[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    // libcurl's own waits end when stop() is called: the progress callback says so, and the
    // socket is remembered so that stop() can cut it.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(
        c, CURLOPT_XFERINFOFUNCTION, +[](void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) -> int {
            return static_cast<InboxWatcher*>(self)->m_stopping ? 1 : 0;
        });
    curl_easy_setopt(c, CURLOPT_SOCKOPTDATA, this);
    curl_easy_setopt(
        c, CURLOPT_SOCKOPTFUNCTION, +[](void* self, curl_socket_t fd, curlsocktype) -> int {
            auto* w = static_cast<InboxWatcher*>(self);
            std::lock_guard lock(w->m_socketMutex);
            w->m_socket = fd;
            if (w->m_stopping)
                ::shutdown(fd, SHUT_RDWR);
            return CURL_SOCKOPT_OK;
        });
    curl_easy_setopt(c, CURLOPT_CLOSESOCKETDATA, this);
    curl_easy_setopt(
        c, CURLOPT_CLOSESOCKETFUNCTION, +[](void* self, curl_socket_t fd) -> int {
            auto* w = static_cast<InboxWatcher*>(self);
            std::lock_guard lock(w->m_socketMutex);
            if (w->m_socket == fd)
                w->m_socket = -1;
            return ::close(fd);
        });

    debug("connecting to " + server.host);
    const CURLcode rc = curl_easy_perform(c);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
    {
        // Signed on: from here stop() wakes the watcher, which says goodbye itself.
        std::lock_guard lock(m_socketMutex);
        m_socket = -1;
    }
    if (m_stopping)
        return Outcome::Stopping;
    if (rc != CURLE_OK) {
        debug(std::string("could not connect: ") + (errorBuffer[0] ? errorBuffer : curl_easy_strerror(rc)));
        return Outcome::Dropped;
    }

    Connection conn;
    conn.curl = c;
    conn.wakeFd = m_wakeFd;
    conn.stopping = &m_stopping;
    if (curl_easy_getinfo(c, CURLINFO_ACTIVESOCKET, &conn.socket) != CURLE_OK || conn.socket == CURL_SOCKET_BAD)
        return Outcome::Dropped;

    // From here the watcher owns the conversation; libcurl's goodbye on cleanup would wait for
    // an answer to a tag it never sees, so the socket is cut first on every way out.
    struct Cut {
        curl_socket_t fd;
        ~Cut() { ::shutdown(fd, SHUT_RDWR); }
    } cut{conn.socket};

    const auto answerTime = std::chrono::seconds(std::max(1, m_account.timeoutSeconds));
    int tagNumber = 0;
    bool newMail = false;
    bool recentSeen = false;
    unsigned long recent = 0;
    unsigned long existsAtRecent = 0;
    MailboxMark mark;
    std::vector<std::string> capabilities;

    conn.beforeWait = [&] {
        if (!newMail)
            return;
        newMail = false;
        debug("new mail");
        try {
            if (m_onNewMail)
                m_onNewMail();
        } catch (...) {
            debug("the new-mail handler failed");
        }
    };
    // Everything the server may say unasked; false for a goodbye.
    auto untagged = [&](const std::string& line) {
        const auto w = words(line);
        if (w.size() < 2)
            return true;
        const std::string second = upper(w[1]);
        if (second == "BYE")
            return false;
        if (second == "CAPABILITY") {
            capabilities.assign(w.begin() + 2, w.end());
            return true;
        }
        if (second == "OK") {
            if (const auto v = responseCode(line, "UIDVALIDITY"); !v.empty())
                mark.uidValidity = v;
            if (const auto v = number(responseCode(line, "UIDNEXT")))
                mark.uidNext = *v;
            return true;
        }
        const auto n = number(w[1]);
        if (!n || w.size() < 3)
            return true;
        const std::string what = upper(w[2]);
        if (what == "EXISTS") {
            if (mark.known && *n > mark.exists) {
                newMail = true;
                mark.announced += *n - mark.exists;
            }
            mark.exists = *n;
        } else if (what == "EXPUNGE") {
            if (mark.exists > 0)
                --mark.exists;
        } else if (what == "RECENT") {
            // Servers send RECENT after the EXISTS of the same mail: it is news only when no
            // EXISTS has told of it.
            if (mark.known && recentSeen && *n > recent && mark.exists == existsAtRecent)
                newMail = true;
            recent = *n;
            recentSeen = true;
            existsAtRecent = mark.exists;
        }
        return true;
    };
    // Sends a command and reads up to its tagged answer; true for OK.
    enum class Answer { Ok, Refused, Lost, Stop };
    auto command = [&](const std::string& text) {
        const std::string tag = "w" + std::to_string(++tagNumber);
        if (!conn.send(tag + " " + text + "\r\n", Clock::now() + answerTime))
            return m_stopping ? Answer::Stop : Answer::Lost;
        const auto deadline = Clock::now() + answerTime;
        for (std::string line;;) {
            switch (conn.readLine(line, deadline)) {
            case Connection::Read::Stop:
                return Answer::Stop;
            case Connection::Read::Timeout:
            case Connection::Read::Closed:
                return Answer::Lost;
            case Connection::Read::Line:
                break;
            }
            if (line.rfind("* ", 0) == 0) {
                if (!untagged(line))
                    return Answer::Lost;
            } else if (line.rfind(tag + " ", 0) == 0) {
                const auto w = words(line);
                return w.size() > 1 && upper(w[1]) == "OK" ? Answer::Ok : Answer::Refused;
            }
        }
    };
    auto lost = [&](Answer a, const std::string& what) {
        debug(what + (a == Answer::Refused ? " was refused" : " got no answer"));
        return a == Answer::Stop ? Outcome::Stopping : Outcome::Dropped;
    };
    auto goodbye = [&](const std::string& pending) {
        const auto soon = Clock::now() + std::chrono::milliseconds(200);
        conn.send(pending + "w" + std::to_string(++tagNumber) + " LOGOUT\r\n", soon);
    };

    Answer a = command("CAPABILITY");
    if (a != Answer::Ok)
        return lost(a, "CAPABILITY");
    const bool idle = std::any_of(capabilities.begin(), capabilities.end(), [](const std::string& cap) {
        const std::string u = upper(cap);
        return u == "IDLE" || u == "IMAP4REV2";  // IMAP4rev2 has IDLE built in
    });
    if (!idle) {
        debug("the server does not offer IDLE");
        goodbye("");
        return Outcome::Unsupported;
    }
    // Read-only: watching must not take the \Recent flags from the game's own connection.
    a = command("EXAMINE INBOX");
    if (a != Answer::Ok)
        return lost(a, "EXAMINE INBOX");
    // Mail that came while no connection watched is announced now, once.
    if (m_mark.known) {
        const bool otherMailbox = mark.uidValidity != m_mark.uidValidity;
        const bool grewByUid = mark.uidNext && m_mark.uidNext && mark.uidNext > m_mark.uidNext + m_mark.announced;
        const bool grewByCount = mark.exists > m_mark.exists;
        if (otherMailbox || grewByUid || grewByCount) {
            debug("mail came while disconnected");
            newMail = true;
        }
    }
    mark.known = true;
    auto remember = [&] {
        // What a reconnect compares with: the last counts seen, and the UIDs already announced.
        m_mark = mark;
    };

    bool idled = false;
    for (;;) {
        const std::string tag = "w" + std::to_string(++tagNumber);
        if (!conn.send(tag + " IDLE\r\n", Clock::now() + answerTime)) {
            remember();
            return m_stopping ? Outcome::Stopping : Outcome::Dropped;
        }
        // The server accepts with a "+" line; untagged news may come before it.
        for (std::string line;;) {
            const auto r = conn.readLine(line, Clock::now() + answerTime);
            if (r == Connection::Read::Stop) {
                goodbye("DONE\r\n");
                return Outcome::Stopping;
            }
            if (r != Connection::Read::Line) {
                remember();
                debug("IDLE got no answer");
                return idled ? Outcome::DroppedAfterIdling : Outcome::Dropped;
            }
            if (line.rfind("+", 0) == 0)
                break;
            if (line.rfind("* ", 0) == 0) {
                if (!untagged(line)) {
                    remember();
                    return idled ? Outcome::DroppedAfterIdling : Outcome::Dropped;
                }
            } else if (line.rfind(tag + " ", 0) == 0) {
                debug("IDLE was refused: " + line.substr(tag.size() + 1));
                goodbye("");
                return Outcome::Unsupported;
            }
        }
        if (!idled)
            debug("idling");
        idled = true;
        m_state = State::Idling;

        // Until the interval is over, or the server hangs up, or stop().
        const auto reissueAt = Clock::now() + m_options.reissueInterval;
        bool endedByServer = false;
        for (std::string line;;) {
            const auto r = conn.readLine(line, reissueAt);
            if (r == Connection::Read::Timeout)
                break;
            if (r == Connection::Read::Stop) {
                goodbye("DONE\r\n");
                return Outcome::Stopping;
            }
            if (r == Connection::Read::Closed || (line.rfind("* ", 0) == 0 && !untagged(line))) {
                conn.beforeWait();  // what came before the goodbye is still news
                remember();
                debug("the server ended the connection");
                return Outcome::DroppedAfterIdling;
            }
            if (line.rfind(tag + " ", 0) == 0) {
                endedByServer = true;  // start it again
                break;
            }
        }
        if (endedByServer) {
            remember();
            continue;
        }
        if (!conn.send("DONE\r\n", Clock::now() + answerTime)) {
            remember();
            return m_stopping ? Outcome::Stopping : Outcome::DroppedAfterIdling;
        }
        for (std::string line;;) {
            const auto r = conn.readLine(line, Clock::now() + answerTime);
            if (r == Connection::Read::Stop) {
                goodbye("");
                return Outcome::Stopping;
            }
            if (r != Connection::Read::Line || (line.rfind("* ", 0) == 0 && !untagged(line))) {
                remember();
                return Outcome::DroppedAfterIdling;
            }
            if (line.rfind(tag + " ", 0) == 0)
                break;
        }
        remember();
    }
}

}  // namespace kestrin::mail
