#pragma once
/// Marks a window as wanting the player's attention, so that the desktop shows it: the task bar
/// flashes it, or the window manager marks it urgent.

class QWidget;

namespace kestrin::window {

/// Also for a minimised window: Qt alone writes the state straight into the window's property
/// while the window is not mapped, which a window manager that manages the minimised window
/// may overwrite; on X11 the request then also goes to the window manager, as a client asks it
/// to change a managed window's state.
void askForAttention(QWidget& window);

}  // namespace kestrin::window
