#include "window/board/NewGames.h"

#include "game/GameModel.h"
#include "window/app/MainControls.h"
#include "window/board/BoardView.h"
#include "window/dialogs/LocalGameDialog.h"
#include "window/dialogs/MailGameDialog.h"
#include "window/dialogs/InvitationDialog.h"
#include "window/tray/TrayPresenter.h"

#include <session/GameSession.h>
#include <settings/OptionsModel.h>

#include <QLabel>
#include <QWidget>

namespace kestrin::window {
namespace {

void showDialog(QWidget& dialog)
{
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
}

}  // namespace

NewGameFlow::NewGameFlow(QWidget& window, const MainControls& controls, session::GameSession& session,
                         TrayPresenter& tray, OnFirstUse<MailGameDialog>& mailDialog,
                         OnFirstUse<LocalGameDialog>& localDialog, OnFirstUse<InvitationDialog>& invitation)
    : m_window(window), m_controls(controls), m_session(session), m_tray(tray), m_mailDialog(mailDialog),
      m_localDialog(localDialog), m_invitation(invitation)
{}

void NewGameFlow::newClicked()
{
    m_window.setEnabled(false);
    const settings::OptionsModel& options = m_session.options();
    if (options.isMailGame())
        showDialog(m_mailDialog.get());
    else if (options.gameStyle() == settings::GameStyle::SinglePlayer)
        m_session.startSinglePlayerGame();
    else
        showDialog(m_localDialog.get());
}

void NewGameFlow::dialogCancelled() { m_window.setEnabled(true); }

void NewGameFlow::showNewGame()
{
    const game::GameModel& model = m_session.model();
    boardReset();
    if (model.style() == game::GameStyle::Mail) {
        // Pointing at the turn token shows the start time that names this game.
        m_controls.startTimeImage->setToolTip(model.startTime());
        m_controls.startTimeImage->raise();
    }
    startDisplay();
}

void NewGameFlow::boardReset()
{
    // The model's new game has emptied and opened the board; the cells and the token show.
    m_controls.board->setCellsEnabled(true);
    m_controls.board->setTokenShown(true);
}

void NewGameFlow::startDisplay()
{
    m_session.setAllowed({session::Command::Load}, true);
    m_tray.show(TrayState::Plain);
    m_window.setEnabled(true);
    m_session.setAllowed({session::Command::Sleep}, false);
}

void NewGameFlow::acceptInvitation(const session::InvitationAnswer& answer)
{
    m_session.acceptInvitation(answer);
    m_window.setEnabled(true);
    m_tray.show(TrayState::Plain);
    m_invitation->hide();
    m_session.setAllowed({session::Command::Sleep}, false);
}

void NewGameFlow::declineInvitation()
{
    m_session.declineInvitation();
    m_controls.board->setCellsEnabled(true);
    m_window.setEnabled(true);
    m_invitation->hide();
}

}  // namespace kestrin::window
