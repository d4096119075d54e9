#include "window/MailSetup.h"

#include "mail/ui/MailAccountDialog.h"
#include "mail/ui/PasswordSource.h"
#include "mail/ui/PlayerMailService.h"
#include "window/TheGame.h"
#include "window/TheOptions.h"

#include <hivekeep/Registry.h>

namespace kestrin::window {

MailSetup::MailSetup(TheGame& game)
    : m_game(game),
      m_settings(std::make_unique<hivekeep::Registry>()),
      m_passwords(std::make_unique<mail::PasswordSource>(mail::askWithDialog(&game))),
      m_service(std::make_unique<mail::PlayerMailService>(*m_settings, *m_passwords))
{
    TheOptions& options = game.options();
    options.setMailService(m_service.get());
    QObject::connect(&options, &TheOptions::mailAccountRequested, &options,
                     [this] { showAccountDialog(); });
}

MailSetup::~MailSetup()
{
    m_game.options().setMailService(nullptr);
}

void MailSetup::showAccountDialog()
{
    mail::MailAccountDialog dialog(*m_settings, *m_passwords, &m_game.options());
    dialog.exec();
}

}  // namespace kestrin::window
