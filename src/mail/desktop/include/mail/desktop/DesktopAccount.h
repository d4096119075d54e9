#pragma once
/// A mail account the desktop already has (GNOME Online Accounts on the session bus): its
/// servers and login as the desktop keeps them, and its secret fetched afresh for each sign-on
/// (the password, or an access token for an account signed in with the provider). Nothing of
/// it is copied into the settings but its id.

#include "mail/MailAccount.h"

#include <string>
#include <vector>

class QDBusMessage;

namespace kestrin::mail {

inline constexpr const char* kOnlineAccountsService = "org.gnome.OnlineAccounts";
inline constexpr const char* kOnlineAccountsRoot = "/org/gnome/OnlineAccounts";

struct DesktopAccount {
    std::string id;            ///< the desktop's own id for it, kept in the settings
    std::string objectPath;    ///< on the bus
    std::string address;       ///< the mail address
    std::string providerName;  ///< e.g. "IMAP and SMTP", "Google"
    std::string imapUrl;       ///< imaps:// (implicit TLS) or imap://
    std::string smtpUrl;
    std::string imapUserName;
    std::string smtpUserName;
    bool imapStartTls = false;
    bool smtpStartTls = false;
    bool tokenBased = false;     ///< signs on with an access token (OAuth 2)
    bool passwordBased = false;  ///< signs on with the passwords the desktop keeps
    bool attentionNeeded = false;
};

/// The accounts with mail enabled in an answer to the object manager's GetManagedObjects.
std::vector<DesktopAccount> mailAccountsOf(const QDBusMessage& reply);

/// "imaps://host:port" from the desktop's "host" or "host:port" setting.
std::string serverUrl(const std::string& scheme, const std::string& hostSetting);

/// Blocking calls on the session bus, each bounded by `timeoutSeconds`: for worker threads
/// and the command line, never the UI thread.
/// The account with this id; MailError(kBadAccount) when the desktop has no such account
/// (or no online accounts at all).
DesktopAccount findDesktopAccount(const std::string& id, int timeoutSeconds);
/// The account as the mail service signs on with it: the desktop's servers and logins with a
/// fresh password or token (memory only). MailError(kLoginFailed) when the desktop gives none.
MailAccount desktopMailAccount(const DesktopAccount& account, int timeoutSeconds);

}  // namespace kestrin::mail
