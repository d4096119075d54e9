#pragma once
/// The look shared by the new-game dialogs: borderless windows without a taskbar entry, text
/// boxes black with yellow text and no border, the options pane's grey panel and face.

#include <QColor>

class QWidget;

namespace kestrin::window::dialoglook {

/// Dialogs are 2220 by 4680 twips.
constexpr int kDialogWidthTwips = 2220;
constexpr int kDialogHeightTwips = 4680;
/// Dialogs cover the main window's right-hand column: its top + 120, its left + 4920 twips.
constexpr int kOffsetTopTwips = 120;
constexpr int kOffsetLeftTwips = 4920;

/// Makes `w` a borderless dialog window of the dialogs' size with the board's font.
void makeDialogWindow(QWidget* w);
/// Black box, no border, text in `text` (yellow unless told).
void makeTextBox(QWidget* box, QColor text = QColor(255, 255, 0));
/// Places `dialog` over the right-hand column of `mainWindow`.
void placeBeside(QWidget* dialog, const QWidget& mainWindow);

}  // namespace kestrin::window::dialoglook
