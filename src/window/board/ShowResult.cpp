#include "window/board/ShowResult.h"

#include "game/GameModel.h"
#include "window/tray/TrayPresenter.h"

#include <QLabel>
#include <QPushButton>

namespace kestrin::window {

void showResult(const game::GameModel& model, QLabel& statusLabel, QPushButton& loadButton, TrayPresenter& tray)
{
    const game::GameResult& result = model.result();
    if (result.kind != game::GameResult::Kind::Won)
        return;
    const QString winner = result.winner == 1 ? model.player1Name() : model.player2Name();
    statusLabel.setText(winner == QStringLiteral("You")
                            ? QStringLiteral("You have won! Press 'New' to play again.")
                            : winner + QStringLiteral(" has won! Press 'New' to play again."));
    loadButton.setEnabled(false);
    tray.show(TrayState::GameOver);
}

}  // namespace kestrin::window
