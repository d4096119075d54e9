/*
 * Ends the game once the board holds five in a row: it draws the line, records the status, names
 * the winner and switches the tray to its Game Over look. Without such a line it changes nothing,
 * so it can be called at any point after the board and m_state are filled.
 */
#include "game/WinCheck.h"
#include "window/IconHolder.h"
#include "window/IconTray.h"
#include "window/ImageControl.h"
#include "window/Shapes.h"
#include "window/TheGame.h"

#include <QLabel>
#include <QPushButton>

namespace kestrin::window {

void TheGame::CheckForWinner()
{
    const auto line = game::findFiveInARow(board(), m_state.TurnNumber);
    if (!line)
        return;
    const ImageControl* start = Blue(line->start);
    const ImageControl* end = Blue(line->end);
    // The line joins the centres of the two end cells: x 40 and width 21 give 50.
    m_line1->setLine(start->x() + start->width() / 2, start->y() + start->height() / 2,
                     end->x() + end->width() / 2, end->y() + end->height() / 2);
    m_line1->show();
    m_line1->raise();
    m_marker->raise();
    setGameStatus(QString::number(m_state.CurrentPlayer));
    const QString winner = line->owner == 1 ? m_state.Player1Name : m_state.Player2Name;
    // A player named exactly "You" gets "have" instead of "has".
    m_label1->setText(winner == QStringLiteral("You")
                          ? QStringLiteral("You have won! Press 'New' to play again.")
                          : winner + QStringLiteral(" has won! Press 'New' to play again."));
    m_btnLoadGame->setEnabled(false);
    m_marker->hide();
    m_icoTry->setIcon(m_iconHolder->Ico_Win());
    m_icoTry->setTipText(QStringLiteral("Kestrin' - Game Over"));
    m_icoTry->Update();
}

}  // namespace kestrin::window
