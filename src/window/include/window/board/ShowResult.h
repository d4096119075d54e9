#pragma once

class QLabel;
class QAction;

namespace kestrin::game {
class GameModel;
}

namespace kestrin::window {

class TrayPresenter;

/// Shows the end of a won game (the model has found the five and the board draws its line):
/// the result text in `statusLabel`, Load turned off, the game-over tray icon. Nothing while the
/// game is not won.
void showResult(const game::GameModel& model, QLabel& statusLabel, QAction& load, TrayPresenter& tray);

}  // namespace kestrin::window
