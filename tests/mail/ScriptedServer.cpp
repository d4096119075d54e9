/*
 * Runs a TCP server on its own thread that serves one connection at a time: run() accepts a
 * client, gets a fresh responder from m_newSession, sends the greeting and answers each CRLF line.
 * Output passes through sendBudgeted(), which counts bytes over all connections in m_sent and
 * reports when m_cutAt is reached; run() then acts on m_cut. The two static functions build
 * session factories for the constructor. The test thread reads m_steps under m_mutex, while
 * m_vanished belongs to the server thread until the destructor has joined it.
 */
#include "ScriptedServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sstream>

namespace kestrin::mail::test {

ScriptedServer::ScriptedServer(std::string greeting, std::function<Responder()> newSession, std::size_t cutAt, Cut cut,
                               bool everyInterface)
    : m_greeting(std::move(greeting)), m_newSession(std::move(newSession)), m_cutAt(cutAt), m_cut(cut)
{
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // The port stays zero, so bind() picks a free one and getsockname() reads it back.
    a.sin_addr.s_addr = htonl(everyInterface ? INADDR_ANY : INADDR_LOOPBACK);
    ::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
    m_port = ntohs(a.sin_port);
    ::listen(m_listen, 8);
    // Started last, as run() uses m_listen; the socket already listens, so a client can connect as
    // soon as the constructor returns.
    m_thread = std::thread([this] { run(); });
}

ScriptedServer::~ScriptedServer()
{
    m_stop = true;
    m_thread.join();
    for (int fd : m_vanished)
        ::close(fd);
    ::close(m_listen);
}

std::vector<ScriptedServer::Step> ScriptedServer::steps() const
{
    std::lock_guard lock(m_mutex);
    return m_steps;
}

// Returns false once the cut is reached. With m_cutAt 10 and 8 bytes sent, a 5-byte answer goes
// out as 2 bytes and returns false. An answer that ends exactly at the cut still returns true; the
// next call then sends nothing and returns false, even for an empty answer.
bool ScriptedServer::sendBudgeted(int fd, const std::string& bytes)
{
    std::size_t n = bytes.size();
    const std::size_t sent = m_sent;
    bool cut = false;
    if (sent >= m_cutAt) {
        n = 0;
        cut = true;
    } else if (sent + n > m_cutAt) {
        n = m_cutAt - sent;
        cut = true;
    }
    // Without MSG_NOSIGNAL, a client that has already hung up could end the test process with
    // SIGPIPE.
    if (n)
        ::send(fd, bytes.data(), n, MSG_NOSIGNAL);
    m_sent += n;
    return !cut;
}

void ScriptedServer::run()
{
    while (!m_stop) {
        // The short timeout lets the loop notice m_stop, which the destructor sets before it
        // joins.
        pollfd p{m_listen, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        Responder respond = m_newSession();
        bool alive = sendBudgeted(fd, m_greeting);
        std::string buffer;
        while (alive && !m_stop) {
            pollfd q{fd, POLLIN, 0};
            if (::poll(&q, 1, 50) <= 0)
                continue;
            char chunk[4096];
            const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
            // The client closed or the read failed: `alive` stays true, so the connection is
            // closed below without a stall or a vanish.
            if (got <= 0)
                break;
            buffer.append(chunk, static_cast<std::size_t>(got));
            // One recv() may bring half a line or several; an unfinished line stays in `buffer`
            // for the next round.
            for (auto eol = buffer.find("\r\n"); alive && eol != std::string::npos; eol = buffer.find("\r\n")) {
                const std::string line = buffer.substr(0, eol);
                buffer.erase(0, eol + 2);
                {
                    std::lock_guard lock(m_mutex);
                    m_steps.push_back({line, m_sent});
                }
                alive = sendBudgeted(fd, respond(line));
            }
        }
        // Past the cut: hang up, stay silent until the test ends, or leave this connection
        // hanging and serve the next one.
        if (!alive && m_cut == Cut::Vanish) {
            m_vanished.push_back(fd);
            // Lifts the cut, as m_sent is not reset and would otherwise silence each later
            // connection at its greeting.
            m_cutAt = std::numeric_limits<std::size_t>::max();
            continue;
        }
        while (!alive && m_cut == Cut::Stall && !m_stop)
            ::usleep(20000);
        ::close(fd);
    }
}

std::function<ScriptedServer::Responder()> ScriptedServer::imap(std::string message, Override override)
{
    return [message, override] {
        return [message, override](const std::string& line) -> std::string {
            if (override)
                if (auto answer = override(line))
                    return *answer;
            std::istringstream words(line);
            std::string tag, cmd, rest;
            words >> tag >> cmd;
            std::getline(words, rest);
            auto ok = [&](const std::string& text = "done") { return tag + " OK " + text + "\r\n"; };
            if (cmd == "CAPABILITY")
                return "* CAPABILITY IMAP4rev1\r\n" + ok();
            if (cmd == "SELECT" || cmd == "EXAMINE")
                return "* 1 EXISTS\r\n* OK [UIDVALIDITY 7] ok\r\n" + ok("[READ-WRITE] selected");
            if (cmd == "LOGOUT")
                return "* BYE bye\r\n" + ok();
            // Must come before the plain SEARCH check, which would match this text too.
            if (cmd == "UID" && rest.find("SEARCH RETURN") != std::string::npos)
                return tag + " BAD no ESEARCH here\r\n";  // an older server
            if (cmd == "UID" && rest.find("SEARCH") != std::string::npos)
                return "* SEARCH 5\r\n" + ok();
            if (cmd == "UID" && rest.find("FETCH") != std::string::npos) {
                const bool subjectOnly = rest.find("HEADER.FIELDS") != std::string::npos;
                const std::string data =
                    subjectOnly ? message.substr(0, message.find("\r\n\r\n")) + "\r\n\r\n" : message;
                // The number in braces must be the exact size of `data`, as the client reads that
                // many bytes before it expects the closing parenthesis.
                return "* 1 FETCH (UID 5 BODY[" + std::string(subjectOnly ? "HEADER.FIELDS (SUBJECT)" : "") + "] {" +
                       std::to_string(data.size()) + "}\r\n" + data + ")\r\n" + ok();
            }
            return ok();  // LOGIN, NOOP, STORE, EXPUNGE
        };
    };
}

std::function<ScriptedServer::Responder()> ScriptedServer::smtp()
{
    return [] {
        // `inData` lives in the responder, so each connection starts outside a message. Body lines
        // get an empty answer until a lone dot ends them.
        return [inData = false](const std::string& line) mutable -> std::string {
            if (inData) {
                if (line == ".") {
                    inData = false;
                    return "250 2.0.0 queued\r\n";
                }
                return "";
            }
            const std::string verb = line.substr(0, 4);
            if (verb == "EHLO")
                return "250-fake\r\n250 8BITMIME\r\n";
            if (verb == "DATA") {
                inData = true;
                return "354 go ahead\r\n";
            }
            if (verb == "QUIT")
                return "221 bye\r\n";
            return "250 2.0.0 ok\r\n";
        };
    };
}

}  // namespace kestrin::mail::test
