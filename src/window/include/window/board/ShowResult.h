#pragma once

class QLabel;

namespace kestrin::session {
class GameSession;
}

namespace kestrin::window {

class TrayPresenter;

/// Shows the end of a won game (the model has found the five and the board draws its line):
/// the result text in `statusLabel`, Load held back, the game-over tray icon. Nothing while the
/// game is not won.
void showResult(session::GameSession& session, QLabel& statusLabel, TrayPresenter& tray);

}  // namespace kestrin::window
