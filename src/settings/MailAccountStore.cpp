/*
 * Moves the mail account between a plain struct and one registry key, a value to a field. Reading
 * reports no failure: what is missing or of the wrong type falls back to the struct's defaults,
 * and complete() then tells whether the account can be used. Nothing is checked on writing.
 */
#include <settings/MailAccountStore.h>

#include <hivekeep/Control.h>

#include <algorithm>
#include <cstdint>
#include <variant>

namespace kestrin::settings {
namespace {

constexpr auto kUser = hivekeep::RootKeys::HKEY_CURRENT_USER;

// Value names as earlier versions wrote them: existing players' accounts read the same.
namespace name {
constexpr const char* Address = "Address";
constexpr const char* ImapUrl = "IMAPURL";
constexpr const char* SmtpUrl = "SMTPURL";
constexpr const char* UserName = "UserName";
constexpr const char* CaFile = "CAFile";
constexpr const char* DesktopAccount = "DesktopAccount";
constexpr const char* Timeout = "Timeout";
}  // namespace name

constexpr int kMaxTimeoutSeconds = 600;

}  // namespace

StoredMailAccount MailAccountStore::read()
{
    const auto text = [this](const char* valueName) {
        const hivekeep::Variant v = m_control.GetSetting(kUser, kMailKeyPath, valueName);
        const auto* s = std::get_if<std::string>(&v);
        return s ? *s : std::string();
    };
    StoredMailAccount a;
    a.address = text(name::Address);
    a.imapUrl = text(name::ImapUrl);
    a.smtpUrl = text(name::SmtpUrl);
    a.userName = text(name::UserName);
    a.caFile = text(name::CaFile);
    a.desktopAccount = text(name::DesktopAccount);
    const hivekeep::Variant timeout = m_control.GetSetting(kUser, kMailKeyPath, name::Timeout);
    // Any other case leaves the struct's default: a stored 0 or -5 reads as 30, while 45 reads as
    // 45 and 900 as 600.
    if (const auto* n = std::get_if<int32_t>(&timeout); n && *n > 0)
        a.timeoutSeconds = std::min(*n, kMaxTimeoutSeconds);
    return a;
}

void MailAccountStore::write(const StoredMailAccount& a)
{
    const auto putText = [this](const char* valueName, const std::string& text) {
        m_control.SaveSetting(kUser, kMailKeyPath, valueName, text, hivekeep::REG_SZ);
    };
    putText(name::Address, a.address);
    putText(name::ImapUrl, a.imapUrl);
    putText(name::SmtpUrl, a.smtpUrl);
    putText(name::UserName, a.userName);
    putText(name::CaFile, a.caFile);
    // Must be written when empty too: an id left behind would keep fromDesktop() true, and the
    // account would still count as the desktop's.
    putText(name::DesktopAccount, a.desktopAccount);
    // Saved as the int32_t that read() asks for; the cap of 600 is applied there, not here.
    m_control.SaveSetting(kUser, kMailKeyPath, name::Timeout, static_cast<int32_t>(a.timeoutSeconds),
                          hivekeep::REG_DWORD);
}

}  // namespace kestrin::settings
