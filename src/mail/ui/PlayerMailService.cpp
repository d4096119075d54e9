/*
 * Signs the player on to the mail servers and passes mail operations to the service object that
 * holds the session. Signing on has two halves: settings and password are gathered first, on the
 * calling thread, and the returned function does the network part, possibly on another thread. A
 * new service takes over only after its sign-on succeeded, so a failed attempt leaves the earlier
 * one in place. Operations then refresh copies of the account and inbox mark under a mutex, so
 * that a watch can read these without touching the service.
 */
#include "mail/ui/PlayerMailService.h"

#include "mail/MailAccountService.h"
#include "mail/ui/AccountSettings.h"

#include <QThread>

#include <type_traits>

namespace kestrin::mail {

// Starts with a service for an empty account, so m_service is never null and sessionId() can be
// asked before any sign-on.
PlayerMailService::PlayerMailService(settings::MailAccountStore& account, PasswordSource& passwords)
    : m_account(account), m_passwords(passwords), m_service(std::make_unique<MailAccountService>(MailAccount{}))
{}

// Defined here because the header only declares MailAccountService, and unique_ptr needs the
// complete type to delete it.
PlayerMailService::~PlayerMailService() = default;

int32_t PlayerMailService::sessionId() const { return m_service->sessionId(); }

std::function<void()> PlayerMailService::prepareSignOn()
{
    const AccountSettings settings = loadAccountSettings(m_account);
    if (!settings.complete())
        throw MailError(kBadAccount,
                        "Mail is not set up yet: enter your account under \"Mail account\" in the options.");
    if (const std::string problem = accountSettingsProblem(settings); !problem.empty())
        throw MailError(kBadAccount, problem);
    if (settings.fromDesktop()) {
        // Servers and secret come from the desktop on the worker thread, at this and every
        // later sign-on, and a refused token is renewed there once.
        return [this, settings] {
            // Checked when the function runs, not when it was prepared: another sign-on may have
            // succeeded in between.
            if (m_service->sessionId() != 0)
                return;
            auto service = std::make_unique<MailAccountService>(MailAccount{});
            service->setAccountSource([settings](bool) { return accountFromDesktop(settings); });
            service->signOn();
            adopt(std::move(service));
        };
    }
    const auto password = m_passwords.password(settings.userName, hostOf(settings.imapUrl), hostOf(settings.smtpUrl));
    if (!password)
        throw MailError(kLoginFailed, "No password for " + settings.userName +
                                          ": none in the desktop keyring or ~/.netrc, and none was entered.");
    // Account and user are captured by value, so the worker reads neither the settings store nor
    // the password source.
    return [this, account = settings.account(*password), user = settings.userName] {
        if (m_service->sessionId() != 0)
            return;
        auto service = std::make_unique<MailAccountService>(account);
        try {
            service->signOn();
        } catch (const MailError& e) {
            // Only a refused login drops the password; after any other failure, the next try can
            // use it again.
            if (e.number() == kLoginFailed)
                forgetPassword(user);
            throw;
        }
        adopt(std::move(service));
    };
}

void PlayerMailService::signOn()
{
    if (m_service->sessionId() != 0)
        return;
    prepareSignOn()();
}

void PlayerMailService::forgetPassword(const std::string& user)
{
    // Forgets directly on the home thread: a queued call would wait for the event loop, and an
    // immediate retry could meet the refused password again.
    if (QThread::currentThread() == m_home.thread())
        m_passwords.forget(user);
    else
        QMetaObject::invokeMethod(
            &m_home, [this, user] { m_passwords.forget(user); }, Qt::QueuedConnection);
}

void PlayerMailService::adopt(std::unique_ptr<MailAccountService> service)
{
    m_service = std::move(service);
    const std::lock_guard lock(m_shownMutex);
    m_signedOn = m_service->account();
    m_beforeSend = m_service->inboxBeforeLastSend();
}

void PlayerMailService::keepUp()
{
    const std::lock_guard lock(m_shownMutex);
    // Without a session the last account stays, so signedOnAccount() still has a value after
    // signOff().
    if (m_signedOn && m_service->sessionId() != 0)
        m_signedOn = m_service->account();
    m_beforeSend = m_service->inboxBeforeLastSend();
}

std::optional<MailAccount> PlayerMailService::signedOnAccount() const
{
    const std::lock_guard lock(m_shownMutex);
    return m_signedOn;
}

InboxMark PlayerMailService::inboxBeforeLastSend() const
{
    const std::lock_guard lock(m_shownMutex);
    return m_beforeSend;
}

template <typename Operation>
auto PlayerMailService::following(Operation&& operation)
{
    try {
        // A void result cannot be held in a variable, so sendGame() and deleteReply() take this
        // branch and findReplies() the other.
        if constexpr (std::is_void_v<decltype(operation())>) {
            operation();
            keepUp();
        } else {
            auto result = operation();
            keepUp();
            return result;
        }
    } catch (...) {
        // A failed operation may already have renewed the token or moved the mark, so the copies
        // are refreshed before the error goes on.
        keepUp();
        throw;
    }
}

void PlayerMailService::signOff() { m_service->signOff(); }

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

std::vector<FoundChallenge> PlayerMailService::findChallenges()
{
    return following([&] { return m_service->findChallenges(); });
}

std::vector<Reply> PlayerMailService::findDeclines(const std::string& startTime)
{
    return following([&] { return m_service->findDeclines(startTime); });
}

}  // namespace kestrin::mail
