#pragma once
#include "window/dialogs/Prompt.h"
#include <session/GameSession.h>
#include <QCoreApplication>
#include <QString>

#include <cstdint>
#include <functional>

namespace kestrin::game {
class GameModel;
}
namespace kestrin::mail {
class MailService;
}
namespace kestrin::settings {
class OptionsModel;
}

namespace kestrin::window {

class TrayPresenter;

/// Mails the game file to the opponent after a move: signs on (asking Retry or Cancel, and
/// switching to sending by hand on Cancel), writes the subject and the body, and asks again for
/// an address the server does not know.
class MailSender {
    Q_DECLARE_TR_FUNCTIONS(MailSender)

public:
    /// `session` names the game file and gives the player's mail service.
    MailSender(const game::GameModel& model, settings::OptionsModel& options, Prompt& prompt, TrayPresenter& tray,
               const session::GameSession& session);

    /// Sends the game file; 1 asks the caller to call again (the player chose Retry once more).
    int sendGameByMail();

    /// Writes a number setting of the program (for example "AutoMail"); until set nothing is
    /// written.
    void setNumberSettingWriter(std::function<void(const QString&, int32_t)> writer)
    {
        m_writeNumberSetting = std::move(writer);
    }

private:
    const game::GameModel& m_model;
    settings::OptionsModel& m_options;
    Prompt& m_prompt;
    TrayPresenter& m_tray;
    const session::GameSession& m_session;
    std::function<void(const QString&, int32_t)> m_writeNumberSetting;
};

}  // namespace kestrin::window
