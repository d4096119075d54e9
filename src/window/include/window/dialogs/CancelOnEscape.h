#pragma once

class QAbstractButton;
class QWidget;

namespace kestrin::window {

/// Makes Escape and a close request (the window manager's close button) press the dialog's
/// Cancel button, so a dialog never goes away without its Cancel step and the board it
/// disabled is never left locked.
void cancelOnEscapeAndClose(QWidget* dialog, QAbstractButton* cancel);

/// Makes Enter press the button that has the focus, and `ok` when a text box has it, as in
/// every dialog of the desktop (a dialog that is a plain window does neither by itself).
void acceptOnEnter(QWidget* dialog, QAbstractButton* ok);

}  // namespace kestrin::window
