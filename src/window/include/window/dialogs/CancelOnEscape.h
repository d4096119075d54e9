#pragma once

class QAbstractButton;
class QWidget;

namespace kestrin::window {

/// Makes Escape and a close request (the window manager's close button) press the dialog's
/// Cancel button, so a dialog never goes away without its Cancel step and the board it
/// disabled is never left locked.
void cancelOnEscapeAndClose(QWidget* dialog, QAbstractButton* cancel);

}  // namespace kestrin::window
