#include "mail/ui/PlayerMailService.h"

#include "mail/MailAccountService.h"
#include "mail/ui/AccountSettings.h"

#include <type_traits>

namespace kestrin::mail {

PlayerMailService::PlayerMailService(settings::MailAccountStore& account, PasswordSource& passwords)
    : m_account(account), m_passwords(passwords),
      m_service(std::make_unique<OffThreadMailService>(std::make_unique<MailAccountService>(MailAccount{})))
{}

PlayerMailService::~PlayerMailService() = default;

void PlayerMailService::signOn()
{
    if (m_service->sessionId() != 0)
        return;
    const AccountSettings settings = loadAccountSettings(m_account);
    if (!settings.complete())
        throw MailError(kBadAccount,
                        "Mail is not set up yet: enter your account under \"Mail account\" in the options.");
    if (const std::string problem = accountSettingsProblem(settings); !problem.empty())
        throw MailError(kBadAccount, problem);
    if (settings.fromDesktop()) {
        // Servers and secret come from the desktop on the worker thread, at this and every
        // later sign-on, and a refused token is renewed there once.
        auto service = std::make_unique<MailAccountService>(MailAccount{});
        service->setAccountSource([settings](bool) { return accountFromDesktop(settings); });
        MailAccountService* accountService = service.get();
        auto fresh = std::make_unique<OffThreadMailService>(std::move(service));
        fresh->signOn();
        m_service = std::move(fresh);
        m_accountService = accountService;
        m_signedOn = accountService->account();
        return;
    }
    const auto password = m_passwords.password(settings.userName, hostOf(settings.imapUrl), hostOf(settings.smtpUrl));
    if (!password)
        throw MailError(kLoginFailed, "No password for " + settings.userName +
                                          ": none in the desktop keyring or ~/.netrc, and none was entered.");
    MailAccount account = settings.account(*password);
    auto service = std::make_unique<MailAccountService>(account);
    MailAccountService* accountService = service.get();
    auto fresh = std::make_unique<OffThreadMailService>(std::move(service));
    try {
        fresh->signOn();
    } catch (const MailError& e) {
        if (e.number() == kLoginFailed)
            m_passwords.forget(settings.userName);  // a mistyped password is asked for again
        throw;
    }
    m_service = std::move(fresh);
    m_accountService = accountService;
    m_signedOn = std::move(account);
}

template <typename Operation>
auto PlayerMailService::following(Operation&& operation)
{
    const auto keepUp = [this] {
        if (m_accountService && m_signedOn && m_service->sessionId() != 0)
            m_signedOn = m_accountService->account();
    };
    try {
        if constexpr (std::is_void_v<decltype(operation())>) {
            operation();
            keepUp();
        } else {
            auto result = operation();
            keepUp();
            return result;
        }
    } catch (...) {
        keepUp();
        throw;
    }
}

void PlayerMailService::sendGame(const std::string& to, const std::string& subject, const std::string& body,
                                 const std::string& filePath)
{
    following([&] { m_service->sendGame(to, subject, body, filePath); });
}

std::vector<Reply> PlayerMailService::findReplies(const std::string& startTime)
{
    return following([&] { return m_service->findReplies(startTime); });
}

std::string PlayerMailService::fetchGameFile(const Reply& reply)
{
    return following([&] { return m_service->fetchGameFile(reply); });
}

void PlayerMailService::deleteReply(const Reply& reply)
{
    following([&] { m_service->deleteReply(reply); });
}

InboxMark PlayerMailService::inboxBeforeLastSend() const
{
    return m_accountService ? m_accountService->inboxBeforeLastSend() : InboxMark{};
}

}  // namespace kestrin::mail
