#pragma once
// A bare IMAP client over a plain socket, for what the tests set up or look at behind the
// service's back: many messages in one MULTIAPPEND, the flags of a message.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrin::mail::test {

class RawImap {
public:
    RawImap(const std::string& user, const std::string& password, int port = 1143)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
            throw std::runtime_error("cannot reach the IMAP server");
        line();  // greeting
        command("LOGIN \"" + user + "\" \"" + password + "\"");
        command("SELECT INBOX");
    }
    ~RawImap() { ::close(m_fd); }
    RawImap(const RawImap&) = delete;
    RawImap& operator=(const RawImap&) = delete;

    /// Sends one command (literals included) and returns every line up to its tagged answer,
    /// which must be OK.
    std::string command(const std::string& text)
    {
        const std::string tag = "t" + std::to_string(++m_tag);
        send(tag + " " + text + "\r\n");
        std::string all;
        for (;;) {
            const std::string l = line();
            all += l;
            if (l.rfind(tag + " ", 0) == 0) {
                if (l.rfind(tag + " OK", 0) != 0)
                    throw std::runtime_error("IMAP refused " + text.substr(0, 60) + ": " + l);
                return all;
            }
        }
    }
    /// Puts one message into the inbox as it is (LITERAL+); returns its UID (APPENDUID).
    uint32_t append(const std::string& message)
    {
        const std::string answer = command("APPEND INBOX {" + std::to_string(message.size()) + "+}\r\n" + message);
        const auto at = answer.find("APPENDUID ");
        if (at == std::string::npos)
            throw std::runtime_error("no APPENDUID in " + answer);
        const auto from = answer.find(' ', at + 10) + 1;
        return static_cast<uint32_t>(std::stoul(answer.substr(from)));
    }
    /// Whether a message with this UID is in the inbox (as it is now: other sessions' changes
    /// are taken in first).
    bool has(uint32_t uid)
    {
        command("NOOP");
        return !fetchLineOf(uid, "(UID)").empty();
    }
    /// Takes messages out of the inbox again (a UID set such as "4,9:12").
    void remove(const std::string& uids)
    {
        command("UID STORE " + uids + " +FLAGS.SILENT (\\Deleted)");
        command("UID EXPUNGE " + uids);
    }
    /// The flags of the message with this UID, as the server lists them (its own FETCH line;
    /// empty when it is gone).
    std::string flags(uint32_t uid) { return fetchLineOf(uid, "(FLAGS)"); }
    /// Whether the message with this UID is unread.
    bool unread(uint32_t uid)
    {
        const std::string line = flags(uid);
        return !line.empty() && line.find("\\Seen") == std::string::npos;
    }

private:
    /// The answer's FETCH line about the message `uid` only: the server also reports, in the same
    /// answer, what other sessions changed on other mails of the shared inbox meanwhile.
    std::string fetchLineOf(uint32_t uid, const std::string& items)
    {
        const std::string answer = command("UID FETCH " + std::to_string(uid) + " " + items);
        const std::string own = "UID " + std::to_string(uid);
        for (size_t start = 0; start < answer.size();) {
            size_t end = answer.find('\n', start);
            if (end == std::string::npos)
                end = answer.size();
            const std::string line = answer.substr(start, end - start);
            const size_t at = line.find(own);
            const size_t after = at + own.size();
            if (line.rfind("* ", 0) == 0 && line.find(" FETCH ") != std::string::npos && at != std::string::npos &&
                (after == line.size() || line[after] == ' ' || line[after] == ')'))
                return line;
            start = end + 1;
        }
        return {};
    }

    void send(const std::string& bytes)
    {
        for (std::size_t done = 0; done < bytes.size();) {
            const ssize_t n = ::send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0)
                throw std::runtime_error("IMAP connection lost");
            done += static_cast<std::size_t>(n);
        }
    }
    std::string line()
    {
        for (;;) {
            if (const auto eol = m_buffer.find("\r\n"); eol != std::string::npos) {
                std::string l = m_buffer.substr(0, eol + 2);
                m_buffer.erase(0, eol + 2);
                return l;
            }
            char chunk[65536];
            const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
            if (n <= 0)
                throw std::runtime_error("IMAP connection lost");
            m_buffer.append(chunk, static_cast<std::size_t>(n));
        }
    }

    int m_fd = -1;
    int m_tag = 0;
    std::string m_buffer;
};

/// Takes a test's mails out of the inbox whatever happens.
struct Cleanup {
    RawImap& raw;
    std::vector<uint32_t> uids;
    ~Cleanup()
    {
        for (const uint32_t uid : uids) {
            try {
                if (raw.has(uid))
                    raw.remove(std::to_string(uid));
            } catch (const std::exception&) {
            }
        }
    }
};

}  // namespace kestrin::mail::test
