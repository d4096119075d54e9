#pragma once
/// A control's own flags, as its code set them, whatever its window does meanwhile.

#include <QWidget>

namespace kestrin::window {

/// A control's own Visible flag, whether or not its window is on the screen.
inline bool isShown(const QWidget* w) { return !w->isHidden(); }
/// A control's own Enabled flag, whether or not its window or frame is disabled.
inline bool isOwnEnabled(const QWidget* w) { return !w->testAttribute(Qt::WA_ForceDisabled); }

}  // namespace kestrin::window
