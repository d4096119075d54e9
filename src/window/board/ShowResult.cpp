/*
 * Announces a won game in the status label, withdraws Load and puts the tray on its game-over
 * icon; with any other result it changes nothing, so a caller need not check first.
 */
#include "window/board/ShowResult.h"

#include "game/GameModel.h"
#include "session/GameSession.h"
#include "window/tray/TrayPresenter.h"

#include <QCoreApplication>
#include <QLabel>

namespace kestrin::window {

void showResult(session::GameSession& session, QLabel& statusLabel, TrayPresenter& tray)
{
    const game::GameModel& model = session.model();
    const game::GameResult& result = model.result();
    if (result.kind != game::GameResult::Kind::Won)
        return;
    // With winner 2 and a second player named Anna, the label reads "Anna has won! Press 'New' to
    // play again."
    const QString winner = result.winner == 1 ? model.player1Name() : model.player2Name();
    statusLabel.setText(
        winner == QStringLiteral("You")
            ? QCoreApplication::translate("ShowResult", "You have won! Press 'New' to play again.")
            : QCoreApplication::translate("ShowResult", "%1 has won! Press 'New' to play again.").arg(winner));
    session.setAllowed({session::Command::Load}, false);
    tray.show(TrayState::GameOver);
}

}  // namespace kestrin::window
