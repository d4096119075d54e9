#pragma once
/// Where the mail password comes from, in this order: the desktop keyring (QtKeychain), the
/// user's ~/.netrc, else asked once per run and kept in memory only. Never written to the
/// settings store, printed or logged.

#include <functional>
#include <optional>
#include <string>

namespace kestrin::mail {

class PasswordSource {
public:
    /// Asks the player; nothing when cancelled.
    using Prompt = std::function<std::optional<std::string>(const std::string& user, const std::string& host)>;

    explicit PasswordSource(Prompt prompt = {});

    /// The password for `user` on the account's servers (IMAP host first, then SMTP host).
    std::optional<std::string> password(const std::string& user, const std::string& imapHost,
                                        const std::string& smtpHost);
    /// Where the last password came from: "keyring", "~/.netrc", "asked", "memory" or "".
    const std::string& lastSource() const { return m_lastSource; }

    /// Keeps a password for this run (typed into the account dialog).
    void remember(const std::string& user, const std::string& password);
    /// After the servers refused it: the password asked for is asked again next time.
    void forget(const std::string& user);

    /// Stores the password in the desktop keyring; false (with the reason) when there is none.
    static bool storeInKeyring(const std::string& user, const std::string& password, std::string* why = nullptr);
    static std::optional<std::string> fromKeyring(const std::string& user);
    /// The password of the first ~/.netrc entry for `host` (and `user` when it names a login),
    /// read as curl reads the file; "default" counts for every host.
    static std::optional<std::string> fromNetrc(const std::string& netrcText, const std::string& host,
                                                const std::string& user);

    /// Whether the keyring is consulted at all (tests turn it off).
    void setUseKeyring(bool use) { m_useKeyring = use; }

private:
    Prompt m_prompt;
    bool m_useKeyring = true;
    std::string m_user;                   ///< whose password is in memory
    std::optional<std::string> m_memory;  ///< typed or asked this run
    bool m_asked = false;                 ///< the prompt ran this run
    std::string m_lastSource;
};

}  // namespace kestrin::mail
