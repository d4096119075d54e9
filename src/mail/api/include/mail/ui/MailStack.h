#pragma once
/// The mail stack (libcurl, GMime, the keyring) as a module the program loads on first use:
/// those libraries cost a start-up that never sends a move a noticeable time and memory.
/// The program finds the module through `kestrin_createMailStack` and `kestrin_runCheckMail`.

#include "mail/MailService.h"

#include <functional>
#include <memory>

class QTextStream;
class QWidget;
namespace kestrin::settings {
class MailAccountStore;
}

namespace kestrin::mail {

/// Watches the inbox of the account the service signed on to, announcing new mail (IMAP IDLE).
class NewMailWatch {
public:
    virtual ~NewMailWatch() = default;
    /// Starts watching if the service is signed on and nothing runs yet; otherwise nothing.
    virtual void start() = 0;
    virtual void stop() = 0;
};

/// The player's mail service with its password source and account dialog.
class MailStack {
public:
    virtual ~MailStack() = default;
    virtual MailService& service() = 0;
    /// A watch whose `onNewMail` runs on a thread of its own once per batch of new mail.
    virtual std::unique_ptr<NewMailWatch> watchInbox(std::function<void()> onNewMail) = 0;
    /// Shows the "Mail account" dialog (modal); the next sign-on uses what it saved.
    virtual void showAccountDialog(QWidget* parent) = 0;
};

}  // namespace kestrin::mail

extern "C" {
/// A mail stack over the stored `account` (the program's settings store's, which outlives it)
/// whose password prompts open over `parent`; owned by the caller.
kestrin::mail::MailStack* kestrin_createMailStack(kestrin::settings::MailAccountStore* account, QWidget* parent);
/// `kestrin --check-mail`, as runCheckMail.
int kestrin_runCheckMail(QTextStream* out, QTextStream* err);
}

/// The module's file name, and the names of its two entry points.
#define KESTRIN_MAILSTACK_MODULE "kestrin-mailstack"
#define KESTRIN_CREATE_MAILSTACK "kestrin_createMailStack"
#define KESTRIN_RUN_CHECK_MAIL "kestrin_runCheckMail"
