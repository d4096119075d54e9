#pragma once
/// The game's mail service: the player's account from the settings store, the password from
/// the keyring, ~/.netrc or the player. The account and the password are found on the UI
/// thread (prepareSignOn); everything that reaches the servers runs wherever the caller runs
/// it, the game's mail runner's worker.

#include "mail/MailService.h"
#include "mail/ui/PasswordSource.h"

#include "mail/ImapConnection.h"
#include "mail/MailAccount.h"

#include <QObject>

#include <memory>
#include <mutex>
#include <optional>

namespace kestrin::settings {
class MailAccountStore;
}

namespace kestrin::mail {

class MailAccountService;

class PlayerMailService : public MailService {
public:
    /// Made on the UI thread, where `account` and `passwords` are used.
    PlayerMailService(settings::MailAccountStore& account, PasswordSource& passwords);
    ~PlayerMailService() override;

    int32_t sessionId() const override;
    /// Reads the account afresh (the dialog may have changed it) and finds the password; the
    /// network part signs on to both servers with them.
    std::function<void()> prepareSignOn() override;
    /// The same in one go, on the calling thread. Signed on already: nothing.
    void signOn() override;
    void signOff() override;
    void sendGame(const std::string& to, const std::string& subject, const std::string& body,
                  const std::string& filePath) override;
    std::vector<Reply> findReplies(const std::string& startTime) override;
    std::string fetchGameFile(const Reply& reply) override;
    void deleteReply(const Reply& reply) override;
    std::vector<FoundChallenge> findChallenges() override;
    std::vector<Reply> findDeclines(const std::string& startTime) override;

    /// The account of the last sign-on that succeeded (nothing before), with the token the
    /// service last renewed: what a watch of the inbox connects with, so that it never asks
    /// for the password itself. Read on any thread: a copy as the last operation left it.
    std::optional<MailAccount> signedOnAccount() const;
    /// The inbox just before the last game was mailed, for the watch (zero before any).
    InboxMark inboxBeforeLastSend() const;

private:
    /// Runs an operation and keeps the signed-on account up with a token renewed meanwhile.
    template <typename Operation>
    auto following(Operation&& operation);
    /// Takes over a service that has just signed on.
    void adopt(std::unique_ptr<MailAccountService> service);
    /// What the UI thread reads, brought up to date after every operation.
    void keepUp();
    /// A mistyped password is asked for again: forgotten on the UI thread, before the
    /// sign-on's failure is answered there.
    void forgetPassword(const std::string& user);

    settings::MailAccountStore& m_account;
    PasswordSource& m_passwords;
    QObject m_home;  ///< lives on the UI thread, for what must run there
    /// The service signed on, or one that never was: used by one thread at a time.
    std::unique_ptr<MailAccountService> m_service;
    mutable std::mutex m_shownMutex;
    std::optional<MailAccount> m_signedOn;
    InboxMark m_beforeSend;
};

}  // namespace kestrin::mail
