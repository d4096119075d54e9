#include "window/app/StatusPanel.h"

#include "game/GameModel.h"
#include "game/TurnText.h"
#include "window/board/BoardView.h"

#include <QLabel>

namespace kestrin::window {

StatusPanel::StatusPanel(const game::GameModel& model, QLabel& playerLabel, BoardView& board, QObject* parent)
    : QObject(parent), m_model(model), m_playerLabel(playerLabel), m_board(board)
{
    connect(&m_model, &game::GameModel::changed, this, &StatusPanel::update);
}

QString StatusPanel::awaitedText(const QString& name) { return tr("Awaiting the next move from %1").arg(name); }

void StatusPanel::showGameOver()
{
    m_playerLabel.hide();
    m_board.setTokenShown(false);
}

void StatusPanel::update()
{
    if (m_model.result().isOver()) {
        showGameOver();
        return;
    }
    const bool awaiting = m_model.awaitingReply();
    if (awaiting == m_awaiting)
        return;
    m_awaiting = awaiting;
    // After the mailed move the turn has passed: the player to move is the one awaited.
    const bool first = m_model.currentPlayer() == 1;
    const QString name = first ? m_model.player1Name() : m_model.player2Name();
    m_playerLabel.setText(awaiting ? awaitedText(name)
                                   : QString::fromStdString(game::TurnLabelText(name.toStdString(), first)));
}

}  // namespace kestrin::window
