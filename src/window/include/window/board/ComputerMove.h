#pragma once

class QWidget;

namespace kestrin::game {
class GameModel;
}

namespace kestrin::window {

class MoveFlow;
class TrayPresenter;

/// The computer's answer in a Single Player game, started by the load when player 2 is to
/// move: shows the thinking tray icon, plays the chosen cell through the move (nothing when no
/// rule yields a cell), returns the tray to idle and enables `window`.
void computerMove(const game::GameModel& model, MoveFlow& move, TrayPresenter& tray, QWidget& window);

}  // namespace kestrin::window
