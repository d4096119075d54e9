#pragma once
/// The player's mail account as the settings store keeps it (settings::MailAccountStore), and
/// what the mail service makes of it. The password is never stored; for an account of the
/// desktop only its id is, and its servers and secret are read from the desktop at each sign-on.

#include "mail/MailAccount.h"

#include <settings/MailAccountStore.h>

#include <string>

namespace kestrin::mail {

struct AccountSettings : settings::StoredMailAccount {
    /// The account the service uses, with the password from memory.
    MailAccount account(const std::string& password) const;
};

/// The desktop account of `settings` as it is now, with a fresh secret, and the CA file and
/// timeout kept here. Blocks on the session bus: never on the UI thread. Throws MailError.
MailAccount accountFromDesktop(const AccountSettings& settings);

AccountSettings loadAccountSettings(settings::MailAccountStore& store);
void saveAccountSettings(settings::MailAccountStore& store, const AccountSettings& settings);

/// What is wrong with the settings in words for the player, or "" when they can be used.
std::string accountSettingsProblem(const AccountSettings& settings);

/// The host of a server URL ("" when it has none).
std::string hostOf(const std::string& url);

}  // namespace kestrin::mail
