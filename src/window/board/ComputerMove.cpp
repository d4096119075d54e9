#include "window/board/ComputerMove.h"

#include "computer/ComputerChoice.h"
#include "game/GameModel.h"
#include "window/board/MoveFlow.h"
#include "window/tray/TrayPresenter.h"

#include <QWidget>

namespace kestrin::window {

void computerMove(const game::GameModel& model, MoveFlow& move, TrayPresenter& tray, QWidget& window)
{
    tray.show(TrayState::Thinking);

    if (const auto cell = computer::chooseComputerCell(model.board(), model.turnNumber()))
        move.makeMove(static_cast<int16_t>(*cell));

    tray.show(TrayState::Plain);
    window.setEnabled(true);
}

}  // namespace kestrin::window
