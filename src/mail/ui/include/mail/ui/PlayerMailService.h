#pragma once
/// The game's mail service: the player's account from the settings store, the password from
/// the keyring, ~/.netrc or the player, and every network call off the UI thread.

#include "mail/MailService.h"
#include "mail/ui/OffThreadMailService.h"
#include "mail/ui/PasswordSource.h"

#include "mail/ImapConnection.h"
#include "mail/MailAccount.h"

#include <memory>
#include <optional>

namespace kestrin::settings {
class MailAccountStore;
}

namespace kestrin::mail {

class MailAccountService;

class PlayerMailService : public MailService {
public:
    PlayerMailService(settings::MailAccountStore& account, PasswordSource& passwords);
    ~PlayerMailService() override;

    int32_t sessionId() const override { return m_service->sessionId(); }
    /// Reads the account afresh (the dialog may have changed it), finds the password, and
    /// signs on to both servers.
    void signOn() override;
    void signOff() override { m_service->signOff(); }
    void sendGame(const std::string& to, const std::string& subject, const std::string& body,
                  const std::string& filePath) override;
    std::vector<Reply> findReplies(const std::string& startTime) override;
    std::string fetchGameFile(const Reply& reply) override;
    void deleteReply(const Reply& reply) override;
    /// The account of the last sign-on that succeeded (nothing before), with the token the
    /// service last renewed: what a watch of the inbox connects with, so that it never asks
    /// for the password itself.
    const std::optional<MailAccount>& signedOnAccount() const { return m_signedOn; }
    /// The inbox just before the last game was mailed, for the watch (zero before any).
    InboxMark inboxBeforeLastSend() const;

private:
    /// Runs an operation and keeps the signed-on account up with a token renewed meanwhile.
    template <typename Operation>
    auto following(Operation&& operation);

    settings::MailAccountStore& m_account;
    PasswordSource& m_passwords;
    std::unique_ptr<OffThreadMailService> m_service;
    MailAccountService* m_accountService = nullptr;  ///< the one m_service runs
    std::optional<MailAccount> m_signedOn;
};

}  // namespace kestrin::mail
