#pragma once
#include "mail/ImapConnection.h"
#include "mail/MailAccount.h"
#include "mail/ui/MailStack.h"

#include <functional>
#include <memory>

namespace kestrin::mail {

class InboxWatcher;
class PlayerMailService;

/// Watches the inbox with the account the service last signed on with, so that it never asks
/// for a password itself. Before any sign-on there is nothing to watch, and the next start()
/// after one begins.
class SignedOnWatch : public NewMailWatch {
public:
    SignedOnWatch(const PlayerMailService& service, std::function<void()> onNewMail);
    ~SignedOnWatch() override;

    void start() override;
    void stop() override;
    /// Whether a watcher runs (or tries to), and whether the server has accepted its IDLE.
    bool running() const;
    bool idling() const;

private:
    const PlayerMailService& m_service;
    std::function<void()> m_onNewMail;
    MailAccount m_watched;
    InboxMark m_handedOver;  ///< the last mark given to the watcher
    std::unique_ptr<InboxWatcher> m_watcher;
};

}  // namespace kestrin::mail
