#pragma once
/// Where the mail password comes from, in this order: the desktop keyring (QtKeychain), the
/// user's ~/.netrc, else asked once per run and kept in memory only. Never written to the
/// settings store, printed or logged.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace kestrin::mail {

class KeyringCall;

class PasswordSource {
public:
    /// Asks the player; nothing when cancelled.
    using Prompt = std::function<std::optional<std::string>(const std::string& user, const std::string& host)>;

    explicit PasswordSource(Prompt prompt = {});

    /// The password for `user` on the account's servers (IMAP host first, then SMTP host).
    /// The keyring is waited for briefly, never in an event loop: when it has not answered by
    /// then (it is asking the player for its own password), the next source is taken and the
    /// keyring's answer is used once it has come. Callers that can continue later wait for
    /// keyringRead() first.
    std::optional<std::string> password(const std::string& user, const std::string& imapHost,
                                        const std::string& smtpHost);
    /// Where the last password came from: "keyring", "~/.netrc", "asked", "memory" or "".
    const std::string& lastSource() const { return m_lastSource; }

    /// Keeps a password for this run (typed into the account dialog).
    void remember(const std::string& user, const std::string& password);
    /// After the servers refused it: the password asked for is asked again next time.
    void forget(const std::string& user);

    /// The keyring's read of `user`'s password: in flight or answered, started when there is
    /// none. Its answer serves password() until forget().
    std::shared_ptr<KeyringCall> keyringRead(const std::string& user);
    /// The password of the first ~/.netrc entry for `host` (and `user` when it names a login),
    /// read as curl reads the file; "default" counts for every host.
    static std::optional<std::string> fromNetrc(const std::string& netrcText, const std::string& host,
                                                const std::string& user);

    /// Whether the keyring is consulted at all (tests turn it off).
    void setUseKeyring(bool use) { m_useKeyring = use; }
    bool useKeyring() const { return m_useKeyring; }

private:
    Prompt m_prompt;
    bool m_useKeyring = true;
    std::string m_user;                   ///< whose password is in memory
    std::optional<std::string> m_memory;  ///< typed or asked this run
    bool m_asked = false;                 ///< the prompt ran this run
    std::string m_lastSource;
    std::map<std::string, std::shared_ptr<KeyringCall>> m_keyringReads;  ///< by user
};

}  // namespace kestrin::mail
