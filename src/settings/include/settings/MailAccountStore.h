#pragma once
/// The player's mail account in the settings store, under HKEY_CURRENT_USER
/// "SOFTWARE\Ambrel\Kestrin'\Mail". The password is never stored here; for an account of the
/// desktop only its id is, and its servers and secret are read from the desktop at each sign-on.

#include <string>

namespace hivekeep {
class Control;
}

namespace kestrin::settings {

/// The key of the mail account below HKEY_CURRENT_USER.
inline constexpr const char* kMailKeyPath = "SOFTWARE\\Ambrel\\Kestrin'\\Mail";

/// The account as the store keeps it: plain fields, read and written as they are.
struct StoredMailAccount {
    std::string address;
    std::string imapUrl;
    std::string smtpUrl;
    std::string userName;
    std::string caFile;       ///< optional: extra trusted certificates (PEM)
    int timeoutSeconds = 30;  ///< optional
    /// The id of the desktop's online account to use; empty: the fields above.
    std::string desktopAccount;

    bool fromDesktop() const { return !desktopAccount.empty(); }
    /// Everything a sign-on needs is filled in (or comes from the desktop).
    bool complete() const
    {
        return fromDesktop() || (!address.empty() && !imapUrl.empty() && !smtpUrl.empty() && !userName.empty());
    }
    bool operator==(const StoredMailAccount&) const = default;
};

/// Over the program's one settings control, which the SettingsStore owns. Like every settings
/// write, one that does not take is not reported.
class MailAccountStore {
public:
    explicit MailAccountStore(hivekeep::Control& control) : m_control(control) {}

    /// A text that is missing or stored as a number reads as ""; a timeout that is missing, not
    /// a number or not above 0 as 30 seconds, and one above 600 as 600.
    StoredMailAccount read();
    /// Every field, the empty ones included, so that nothing of an earlier account is left.
    void write(const StoredMailAccount& account);

private:
    hivekeep::Control& m_control;
};

}  // namespace kestrin::settings
