#pragma once
/// The desktop keyring (QtKeychain), asked without waiting for it. Every call's job runs on a
/// thread of the keyring's own, whose event loop takes the keyring's answer whenever it comes:
/// a keyring that first asks the player for its own password may take minutes. A job lives
/// until that answer (one destroyed while its D-Bus call is pending crashes the program when
/// the answer arrives), and nothing waits for it in a nested event loop.

#include <QObject>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace kestrin::mail {

struct KeyringAnswer {
    bool ok = false;       ///< read: a password was found; store: it was stored
    std::string password;  ///< what a read found
    std::string why;       ///< when not ok, the keyring's words ("" when it simply has none)
};

/// One call to the keyring, in flight or answered; the answer is given once.
class KeyringCall : public QObject, public std::enable_shared_from_this<KeyringCall> {
    Q_OBJECT
public:
    /// Starts reading the password of `user`. Without a QCoreApplication there is no keyring:
    /// the call is answered so at once.
    static std::shared_ptr<KeyringCall> read(const std::string& user);
    /// Starts storing `password` for `user`, replacing what the keyring held.
    static std::shared_ptr<KeyringCall> store(const std::string& user, const std::string& password);

    /// The answer if it has come.
    std::optional<KeyringAnswer> answer() const;
    /// The answer, waiting at most `limit` for it on this thread (no event loop runs meanwhile):
    /// for a caller that must answer at once, where the keyring takes milliseconds unless it
    /// asks the player something.
    std::optional<KeyringAnswer> answerWithin(std::chrono::milliseconds limit) const;
    /// Runs `done` with the answer on `receiver`'s thread once it has come (at once, through
    /// the receiver's event loop, when it already has); never after `receiver` is gone.
    void whenAnswered(QObject* receiver, std::function<void(const KeyringAnswer&)> done);

signals:
    /// Emitted on the keyring's thread.
    void answered();

private:
    enum class Kind { Read, Store };

    KeyringCall() = default;
    static std::shared_ptr<KeyringCall> start(Kind kind, const std::string& user, const std::string& password);
    void give(KeyringAnswer answer);

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::optional<KeyringAnswer> m_answer;
};

}  // namespace kestrin::mail
