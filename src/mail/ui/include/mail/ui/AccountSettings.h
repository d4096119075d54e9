#pragma once
/// The player's mail account in the settings store, under HKEY_CURRENT_USER
/// "SOFTWARE\Ambrel\Kestrin'\Mail". The password is never stored here; for an account of the
/// desktop only its id is, and its servers and secret are read from the desktop at each sign-on.

#include "mail/MailAccount.h"

#include <string>

namespace hivekeep {
class Registry;
}

namespace kestrin::mail {

inline constexpr const char* kMailSettingsKey = "SOFTWARE\\Ambrel\\Kestrin'\\Mail";

struct AccountSettings {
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
    /// The account the service uses, with the password from memory.
    MailAccount account(const std::string& password) const;
};

/// The desktop account of `settings` as it is now, with a fresh secret, and the CA file and
/// timeout kept here. Blocks on the session bus: never on the UI thread. Throws MailError.
MailAccount accountFromDesktop(const AccountSettings& settings);

AccountSettings loadAccountSettings(hivekeep::Registry& registry);
void saveAccountSettings(hivekeep::Registry& registry, const AccountSettings& settings);

/// What is wrong with the settings in words for the player, or "" when they can be used.
std::string accountSettingsProblem(const AccountSettings& settings);

/// The host of a server URL ("" when it has none).
std::string hostOf(const std::string& url);

}  // namespace kestrin::mail
