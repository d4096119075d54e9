/*
 * Bundles the mail service, its password source and the account dialog into one MailStack, and
 * exports C functions to create it and to run the mail check. Service and dialog share one
 * PasswordSource, so a password remembered in the dialog also serves later sign-ons.
 */
#include "mail/ui/CheckMail.h"
#include "mail/ui/MailAccountDialog.h"
#include "mail/ui/MailStack.h"
#include "mail/ui/PasswordSource.h"
#include "mail/ui/PlayerMailService.h"
#include "mail/ui/SignedOnWatch.h"

#include <memory>

namespace kestrin::mail {
namespace {

class PlayerMailStack : public MailStack {
public:
    PlayerMailStack(settings::MailAccountStore& account, QWidget* parent)
        : m_account(account), m_passwords(askWithDialog(parent)), m_service(account, m_passwords)
    {}

    MailService& service() override { return m_service; }
    std::unique_ptr<NewMailWatch> watchInbox(std::function<void()> onNewMail) override
    {
        return std::make_unique<SignedOnWatch>(m_service, std::move(onNewMail));
    }
    void showAccountDialog(QWidget* parent) override
    {
        MailAccountDialog dialog(m_account, m_passwords, parent);
        dialog.exec();
    }

private:
    settings::MailAccountStore& m_account;
    // Declared before m_service, whose constructor is given it; members are built in this order.
    PasswordSource m_passwords;
    PlayerMailService m_service;
};

}  // namespace
}  // namespace kestrin::mail

// The caller owns the returned stack. account must not be null and has to outlive it, as only a
// reference is kept.
extern "C" __attribute__((visibility("default"))) kestrin::mail::MailStack*
kestrin_createMailStack(kestrin::settings::MailAccountStore* account, QWidget* parent)
{
    return new kestrin::mail::PlayerMailStack(*account, parent);
}

extern "C" __attribute__((visibility("default"))) int kestrin_runCheckMail(QTextStream* out, QTextStream* err)
{
    return kestrin::mail::runCheckMail(*out, *err);
}
