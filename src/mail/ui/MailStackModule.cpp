/*
 * Joins the mail service, the inbox watch and the account dialog into one MailStack, and exports C
 * functions that create it or run the command-line check. One PasswordSource serves both service
 * and dialog, so a password entered in the dialog is there for the service at once.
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
    PlayerMailStack(hivekeep::Registry& settings, QWidget* parent)
        : m_settings(settings), m_passwords(askWithDialog(parent)), m_service(settings, m_passwords)
    {}

    MailService& service() override { return m_service; }
    std::unique_ptr<NewMailWatch> watchInbox(std::function<void()> onNewMail) override
    {
        return std::make_unique<SignedOnWatch>(m_service, std::move(onNewMail));
    }
    void showAccountDialog(QWidget* parent) override
    {
        MailAccountDialog dialog(m_settings, m_passwords, parent);
        dialog.exec();
    }

private:
    // Members are built in this order, and m_service is constructed with m_passwords, so
    // m_passwords must stay ahead of it.
    hivekeep::Registry& m_settings;
    PasswordSource m_passwords;
    PlayerMailService m_service;
};

}  // namespace
}  // namespace kestrin::mail

// The caller owns the returned object. settings must not be null and must outlive it, because the
// stack keeps a reference.
extern "C" __attribute__((visibility("default"))) kestrin::mail::MailStack*
kestrin_createMailStack(hivekeep::Registry* settings, QWidget* parent)
{
    return new kestrin::mail::PlayerMailStack(*settings, parent);
}

extern "C" __attribute__((visibility("default"))) int kestrin_runCheckMail(QTextStream* out, QTextStream* err)
{
    return kestrin::mail::runCheckMail(*out, *err);
}
