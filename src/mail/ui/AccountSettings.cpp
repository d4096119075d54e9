/*
 * Turns the stored account settings into the account that a sign-on uses, and finds what is wrong
 * with them beforehand. Settings entered by hand are joined with a password the caller supplies,
 * while settings that name a desktop account get everything but the CA file and time-out from the
 * desktop. The check gives its answer as text, so a caller can show it as it stands.
 */
#include "mail/ui/AccountSettings.h"

#include "mail/MailMessage.h"
#include "mail/MailService.h"
#include "mail/desktop/DesktopAccount.h"

namespace kestrin::mail {

MailAccount AccountSettings::account(const std::string& password) const
{
    MailAccount a;
    a.address = address;
    a.imapUrl = imapUrl;
    a.smtpUrl = smtpUrl;
    a.userName = userName;
    a.password = password;
    a.caFile = caFile;
    a.timeoutSeconds = timeoutSeconds;
    return a;
}

MailAccount accountFromDesktop(const AccountSettings& s)
{
    MailAccount a = desktopMailAccount(findDesktopAccount(s.desktopAccount, s.timeoutSeconds), s.timeoutSeconds);
    a.caFile = s.caFile;
    return a;
}

AccountSettings loadAccountSettings(settings::MailAccountStore& store) { return {store.read()}; }

void saveAccountSettings(settings::MailAccountStore& store, const AccountSettings& s) { store.write(s); }

// Gives the first problem in the order address, user name, IMAP, SMTP; an empty string means none
// was found.
std::string accountSettingsProblem(const AccountSettings& s)
{
    if (s.fromDesktop())
        return {};  // the desktop's own settings, checked at sign-on
    if (!mailboxAddress(s.address))
        return "Enter your own mail address (for example you@example.com).";
    if (s.userName.empty())
        return "Enter the user name of your mail account (often your mail address).";
    // Parsed only for the exception a bad URL throws; the results are dropped.
    try {
        parseServerUrl(s.imapUrl, "imap");
        parseServerUrl(s.smtpUrl, "smtp");
    } catch (const MailError& e) {
        return e.description();
    }
    return {};
}

std::string hostOf(const std::string& url)
{
    try {
        return parseServerUrl(url, url.rfind("smtp", 0) == 0 ? "smtp" : "imap").host;
    } catch (const MailError&) {
        return {};
    }
}

}  // namespace kestrin::mail
