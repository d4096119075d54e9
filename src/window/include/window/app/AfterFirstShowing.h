#pragma once
#include <functional>

class QWidget;

namespace kestrin::window {

/// Runs `work` once, from the event loop, when `window` has first been put on the screen: a
/// zero timer after its first expose, so its first paint comes before. A window that is not
/// being shown (hidden, asleep in the tray, or minimised) or is already on the screen has it at
/// the loop's next turn; one the desktop never exposes, after a while. Nothing runs once the
/// window is gone.
void afterFirstShowing(QWidget& window, std::function<void()> work);

}  // namespace kestrin::window
