#pragma once
/// What the borderless main window needs to be a desktop window: dragging it by its bar,
/// browsing for the game file, the about window behind the about button, close requests and
/// logging out routed into the exit step.

class QString;

namespace kestrin::window {

class GameWindow;

/// Moves the window with the pointer, as a title bar would: puts the help and the options
/// pane away first (closing the pane writes its settings).
void dragWindow(GameWindow& game);

/// The click of btnBrowse: a save-file dialog that names the game file.
void browseForSaveFile(GameWindow& game);

/// Hooks the pieces above, context help, the activation handler and every close request into
/// the windows. Called once, when the windows are built.
void connectDesktop(GameWindow& game);

/// The desktop session ends: the session's exit step decides, asking the player only with
/// `mayAsk`. True when the player declined (the log-out is to be cancelled).
bool logOut(GameWindow& game, bool mayAsk);

}  // namespace kestrin::window
