/*
 * Plays the computer's turn: the tray shows that it is thinking while a cell is chosen and played
 * through MakeMove, then gets its normal look back.
 */
#include "window/ComputerMove.h"

#include "computer/ComputerChoice.h"
#include "window/IconHolder.h"
#include "window/IconTray.h"
#include "window/TheGame.h"

namespace kestrin::window {

void ComputerMove(TheGame& game)
{
    IconTray& tray = game.IcoTry();
    tray.setTipText(QStringLiteral("Kestrin' - Thinking..."));
    tray.setIcon(game.iconHolder().Ico_Think());
    tray.Update();

    if (const auto cell = computer::chooseComputerCell(game.board(), game.state().TurnNumber))
        game.MakeMove(static_cast<int16_t>(*cell));

    tray.setTipText(QStringLiteral("Kestrin'"));
    tray.setIcon(game.windowIcon());
    tray.Update();
    // Runs even when no cell was found, so callers may leave the window disabled.
    game.setEnabled(true);
}

}  // namespace kestrin::window
