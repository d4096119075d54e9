#pragma once
/// The look shared by the new-game dialogs: borderless windows without a taskbar entry, text
/// boxes black with yellow text and no border, the board's sans-serif 8.25 pt.

#include <QColor>
#include <QFont>

class QWidget;

namespace kestrin::window::dialoglook {

/// Dialogs are 2220 by 4680 twips.
constexpr int kDialogWidthTwips = 2220;
constexpr int kDialogHeightTwips = 4680;
/// Dialogs cover the main window's right-hand column: its top + 120, its left + 4920 twips.
constexpr int kOffsetTopTwips = 120;
constexpr int kOffsetLeftTwips = 4920;

/// The board's 8.25 pt sans-serif. The desktop's usual sans (DejaVu) runs much wider than the
/// face the layout was drawn for, so the narrower metric-compatible Helvetica/Arial faces come
/// first where the desktop has them.
QFont boardFont();

/// Makes `w` a borderless dialog window of the dialogs' size with the board's font.
void makeDialogWindow(QWidget* w);
/// Black box, no border, text in `text` (yellow unless told).
void makeTextBox(QWidget* box, QColor text = QColor(255, 255, 0));
/// Places `dialog` over the right-hand column of `mainWindow`.
void placeBeside(QWidget* dialog, const QWidget& mainWindow);

}  // namespace kestrin::window::dialoglook
