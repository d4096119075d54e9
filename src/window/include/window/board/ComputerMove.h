#pragma once

namespace kestrin::window {

class TheGame;

/// The computer's answer in a Single Player game, started by the load when player 2 is to
/// move: shows the thinking tray icon, plays the chosen cell through MakeMove (nothing when no
/// rule yields a cell), returns the tray to idle and enables the main window.
void ComputerMove(TheGame& game);

}  // namespace kestrin::window
