#include "window/tray/IconHolder.h"
#include "window/tray/IconTray.h"
#include "window/app/TheGame.h"

#include <QLabel>
#include <QPushButton>

namespace kestrin::window {

void TheGame::CheckForWinner()
{
    // The model has found the five (the board view draws its line); this shows the end.
    const game::GameResult& result = m_model.result();
    if (result.kind != game::GameResult::Kind::Won)
        return;
    const QString winner = result.winner == 1 ? m_model.player1Name() : m_model.player2Name();
    m_label1->setText(winner == QStringLiteral("You")
                          ? QStringLiteral("You have won! Press 'New' to play again.")
                          : winner + QStringLiteral(" has won! Press 'New' to play again."));
    m_btnLoadGame->setEnabled(false);
    m_icoTry->setIcon(m_iconHolder->gameOverIcon());
    m_icoTry->setTipText(QStringLiteral("Kestrin' - Game Over"));
    m_icoTry->Update();
}

}  // namespace kestrin::window
