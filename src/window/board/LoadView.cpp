/*
 * Shows in the window and the tray how a load goes, driven by four signals of the game session.
 * The start of a load puts the tray on its loading icon, and the other handlers fill in the
 * opponent's message, the invitation dialog and the start time. What they show is read from the
 * session's model or the signal's argument when the signal arrives, so no copy of the game is kept
 * here.
 */
#include "window/board/LoadView.h"

#include "game/TurnText.h"
#include "window/app/MainControls.h"
#include "window/board/BoardView.h"
#include "window/dialogs/InvitationDialog.h"
#include "window/dialogs/PlainText.h"
#include "window/tray/TrayPresenter.h"

#include <session/ComputerTurn.h>
#include <session/GameSession.h>
#include <settings/OptionsModel.h>

#include <QLabel>
#include <QLineEdit>
#include <QWidget>

namespace kestrin::window {

LoadView::LoadView(const MainControls& controls, session::GameSession& session,
                   OnFirstUse<InvitationDialog>& invitation, TrayPresenter& tray, QObject* parent)
    : QObject(parent), m_controls(controls), m_session(session), m_invitation(invitation), m_tray(tray)
{
    // With this view as the context object, the connection ends when the view is destroyed, so the
    // lambda cannot run on a dead object.
    connect(&session, &session::GameSession::loadStarted, this, [this] { m_tray.show(TrayState::Loading); });
    connect(&session, &session::GameSession::gameLoaded, this, &LoadView::showLoaded);
    connect(&session, &session::GameSession::invitationArrived, this, &LoadView::showInvitation);
    connect(&session, &session::GameSession::loadFinished, this, &LoadView::showFinished);
}

void LoadView::showLoaded(game::LoadOutcome::Kind kind)
{
    m_controls.board->setCellsEnabled(true);
    // The cells are enabled even after a failed read, but the opponent's message then keeps its
    // earlier text.
    if (kind == game::LoadOutcome::Kind::Unreadable)
        return;
    const game::GameModel& model = m_session.model();
    m_controls.opponentMessage->setText(model.sender() + QStringLiteral(": ") + model.receivedMessage());
}

void LoadView::showInvitation(const session::Invitation& invitation)
{
    m_tray.show(TrayState::Plain);
    InvitationDialog& dialog = m_invitation.get();
    dialog.introLabel()->setText(tr("A new game has been started by %1. Enter your name below. If you "
                                    "have set the mailing option to 'Auto', check that your opponents "
                                    "e-mail address is correct.")
                                     .arg(invitation.inviterName));
    dialog.addressCaption()->setText(
        QString::fromStdString(game::addressCaption(invitation.inviterName.toStdString())));
    // Both fields are overwritten for each invitation, so text typed for an earlier one does not
    // carry over.
    dialog.opponentAddressEdit()->setText(invitation.opponentAddress);
    dialog.nameEdit()->setText(invitation.playerName);
    dialog.show();
    dialog.activateWindow();
    dialog.raise();
}

void LoadView::showFinished()
{
    // After a win this handler leaves the tray alone, so the icon that marks the end of the game
    // is not replaced by the plain one.
    const game::GameModel& model = m_session.model();
    // The computer's turn that the load started shows in the tray until it is over.
    if (model.result().kind != game::GameResult::Kind::Won && !m_session.computerTurn().busy())
        m_tray.show(TrayState::Plain);
    m_controls.startTimeImage->setToolTip(plainToolTip(model.startTime()));
    m_controls.startTimeImage->raise();
}

}  // namespace kestrin::window
