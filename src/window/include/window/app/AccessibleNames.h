#pragma once
/// What screen readers read for the window's and the pane's controls.

namespace kestrin::window {

class GameWindow;

/// Gives every control of the main window and the options pane an accessible name where its
/// caption does not say it, and the context help's text as its description; makes the board an
/// accessible table. Called once, when the windows are built.
void describeForScreenReaders(GameWindow& game);

}  // namespace kestrin::window
