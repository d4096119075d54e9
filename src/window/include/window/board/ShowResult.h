#pragma once

class QLabel;
class QPushButton;

namespace kestrin::game {
class GameModel;
}

namespace kestrin::window {

class TrayPresenter;

/// Shows the end of a won game (the model has found the five and the board draws its line):
/// the result text in `statusLabel`, Load disabled, the game-over tray icon. Nothing while the
/// game is not won.
void showResult(const game::GameModel& model, QLabel& statusLabel, QPushButton& loadButton, TrayPresenter& tray);

}  // namespace kestrin::window
