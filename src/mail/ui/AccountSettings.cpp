#include "mail/ui/AccountSettings.h"

#include "mail/MailMessage.h"
#include "mail/MailService.h"
#include "mail/desktop/DesktopAccount.h"

#include <hivekeep/Registry.h>

#include <algorithm>

namespace kestrin::mail {

namespace {

constexpr auto kRoot = hivekeep::RootKeys::HKEY_CURRENT_USER;

std::string text(hivekeep::Registry& r, const char* name)
{
    const auto v = r.GetSetting(kRoot, kMailSettingsKey, name);
    if (const auto* s = std::get_if<std::string>(&v))
        return *s;
    return {};
}

}  // namespace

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

AccountSettings loadAccountSettings(hivekeep::Registry& r)
{
    AccountSettings s;
    s.address = text(r, "Address");
    s.imapUrl = text(r, "IMAPURL");
    s.smtpUrl = text(r, "SMTPURL");
    s.userName = text(r, "UserName");
    s.caFile = text(r, "CAFile");
    s.desktopAccount = text(r, "DesktopAccount");
    const auto timeout = r.GetSetting(kRoot, kMailSettingsKey, "Timeout");
    if (const auto* n = std::get_if<int32_t>(&timeout); n && *n > 0)
        s.timeoutSeconds = std::min(*n, 600);
    return s;
}

void saveAccountSettings(hivekeep::Registry& r, const AccountSettings& s)
{
    r.SaveSetting(kRoot, kMailSettingsKey, "Address", s.address, hivekeep::REG_SZ);
    r.SaveSetting(kRoot, kMailSettingsKey, "IMAPURL", s.imapUrl, hivekeep::REG_SZ);
    r.SaveSetting(kRoot, kMailSettingsKey, "SMTPURL", s.smtpUrl, hivekeep::REG_SZ);
    r.SaveSetting(kRoot, kMailSettingsKey, "UserName", s.userName, hivekeep::REG_SZ);
    r.SaveSetting(kRoot, kMailSettingsKey, "CAFile", s.caFile, hivekeep::REG_SZ);
    r.SaveSetting(kRoot, kMailSettingsKey, "DesktopAccount", s.desktopAccount, hivekeep::REG_SZ);
    r.SaveSetting(kRoot, kMailSettingsKey, "Timeout", static_cast<int32_t>(s.timeoutSeconds), hivekeep::REG_DWORD);
}

std::string accountSettingsProblem(const AccountSettings& s)
{
    if (s.fromDesktop())
        return {};  // the desktop's own settings, checked at sign-on
    if (!mailboxAddress(s.address))
        return "Enter your own mail address (for example you@example.com).";
    if (s.userName.empty())
        return "Enter the user name of your mail account (often your mail address).";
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
