/*
 * Opens the dialogs for a new game and brings the board, tray and commands in line once a game
 * starts or an invitation is answered. The session changes the game, and the code here then
 * adjusts the display around it. showNewGame reads the session's model, so the new game must
 * already be in it.
 */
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

void raise(QWidget& dialog)
{
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
}

}  // namespace

NewGameFlow::NewGameFlow(const MainControls& controls, session::GameSession& session, TrayPresenter& tray,
                         OnFirstUse<MailGameDialog>& mailDialog, OnFirstUse<LocalGameDialog>& localDialog,
                         OnFirstUse<InvitationDialog>& invitation)
    : m_controls(controls), m_session(session), m_tray(tray), m_mailDialog(mailDialog), m_localDialog(localDialog),
      m_invitation(invitation)
{}

void NewGameFlow::showDialog(settings::GameStyle style)
{
    // Only Mail has a dialog of its own here; every other style, such as SinglePlayer, gets the
    // local one.
    if (style == settings::GameStyle::Mail)
        raise(m_mailDialog.get());
    else
        raise(m_localDialog.get());
}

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
    // showResult withdraws Load on a win, so the start of the next game has to allow it again.
    m_session.setAllowed({session::Command::Load}, true);
    m_tray.show(TrayState::Plain);
    m_session.setAllowed({session::Command::Sleep}, false);
}

void NewGameFlow::acceptInvitation(const session::InvitationAnswer& answer)
{
    // Unlike startDisplay, the steps after this call leave Load as it is and withdraw only Sleep.
    m_session.acceptInvitation(answer);
    m_tray.show(TrayState::Plain);
    m_invitation->hide();
    m_session.setAllowed({session::Command::Sleep}, false);
}

void NewGameFlow::declineInvitation()
{
    // The steps after this call enable the cells and hide the dialog, but do not touch the tray.
    m_session.declineInvitation();
    m_controls.board->setCellsEnabled(true);
    m_invitation->hide();
}

}  // namespace kestrin::window
