/*
 * Plays the computer's turn in one blocking call: the tray shows thinking, the chosen cell goes
 * through MakeMove, then tray and window are restored. If no cell is chosen, the move is skipped
 * but the restoring still runs.
 */
#include "window/board/ComputerMove.h"

#include "computer/ComputerChoice.h"
#include "window/tray/IconHolder.h"
#include "window/tray/IconTray.h"
#include "window/app/TheGame.h"

namespace kestrin::window {

void ComputerMove(TheGame& game)
{
    IconTray& tray = game.IcoTry();
    tray.setTipText(QStringLiteral("Kestrin' - Thinking..."));
    tray.setIcon(game.iconHolder().thinkIcon());
    tray.Update();

    if (const auto cell = computer::chooseComputerCell(game.model().board(), game.model().turnNumber()))
        game.MakeMove(static_cast<int16_t>(*cell));

    tray.setTipText(QStringLiteral("Kestrin'"));
    tray.setIcon(game.windowIcon());
    tray.Update();
    game.setEnabled(true);
}

}  // namespace kestrin::window
