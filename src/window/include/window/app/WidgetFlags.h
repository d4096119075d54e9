#pragma once
/// A control's own flags, as its code set them, whatever its window does meanwhile.

#include <QAbstractButton>
#include <QWidget>

namespace kestrin::window {

/// A control's own Visible flag, whether or not its window is on the screen.
inline bool isShown(const QWidget* w) { return !w->isHidden(); }
/// A control's own Enabled flag, whether or not its window or frame is disabled.
inline bool isOwnEnabled(const QWidget* w) { return !w->testAttribute(Qt::WA_ForceDisabled); }

/// Presses a button from code: its click runs while the button's own Enabled flag is set, even
/// if the window that holds it is disabled for the moment; a disabled button does not react.
inline void pressFromCode(QAbstractButton& button)
{
    if (isOwnEnabled(&button))
        emit button.clicked(false);
}

}  // namespace kestrin::window
