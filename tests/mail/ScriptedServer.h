#pragma once
// A small line-based TCP server on loopback that answers from a script, for faults real
// servers do not produce on demand: it can cut the connection (or fall silent) at a chosen
// byte of everything it sends, or let one connection vanish the way a NAT forgets it.

#include <atomic>
#include <cstddef>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kestrin::mail::test {

class ScriptedServer {
public:
    /// Gets each line the client sends (without CRLF); returns what to send back.
    using Responder = std::function<std::string(const std::string& line)>;
    /// Past the cut: hang up; or fall silent for good; or let only that connection fall silent
    /// (kept open, never answered) and serve later connections in full.
    enum class Cut { Close, Stall, Vanish };

    ScriptedServer(std::string greeting, std::function<Responder()> newSession,
                   std::size_t cutAt = std::numeric_limits<std::size_t>::max(), Cut cut = Cut::Close,
                   bool everyInterface = false);
    ~ScriptedServer();

    int port() const { return m_port; }
    /// Every line received, and where in the sent bytes each answer began.
    struct Step {
        std::string line;
        std::size_t answerOffset;
    };
    std::vector<Step> steps() const;
    std::size_t bytesSent() const { return m_sent; }

    /// Answers a line itself, or leaves it to the fake server (nothing).
    using Override = std::function<std::optional<std::string>(const std::string& line)>;
    /// A fake IMAP server with one message (UID 5) holding `message`.
    static std::function<Responder()> imap(std::string message, Override override = {});
    /// A fake SMTP server that accepts everything.
    static std::function<Responder()> smtp();

private:
    void run();
    bool sendBudgeted(int fd, const std::string& bytes);

    std::string m_greeting;
    std::function<Responder()> m_newSession;
    std::size_t m_cutAt;
    Cut m_cut;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<std::size_t> m_sent{0};
    mutable std::mutex m_mutex;
    std::vector<Step> m_steps;
    std::vector<int> m_vanished;
    std::thread m_thread;
};

}  // namespace kestrin::mail::test
