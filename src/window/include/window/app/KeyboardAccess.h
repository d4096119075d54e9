#pragma once
/// The keyboard's way through the windows: the standard shortcuts on the window's actions,
/// Escape on the options pane, and Tab in reading order.

#include <initializer_list>

class QWidget;

namespace kestrin::window {

class GameWindow;

/// Gives the window's actions their standard shortcuts (New, Open for Load, Preferences for
/// Options, Quit for Exit), valid in the main window and the options pane; makes Escape close
/// the pane; and sets the Tab order of both windows. Called once, when the windows are built.
void setUpKeyboard(GameWindow& game);

/// Sets the Tab order of `widgets` as given (each to the next).
void chainTabOrder(std::initializer_list<QWidget*> widgets);

}  // namespace kestrin::window
