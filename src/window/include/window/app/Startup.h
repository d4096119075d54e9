#pragma once
/// Start-up helpers that tests and the program share.

#include <QPoint>
#include <QRect>
#include <QString>

namespace kestrin::window {

class TheGame;

/// Why a path named on the command line is no game file to load ("" when it is one): missing,
/// a folder, unreadable, or too short to hold a game.
QString gameFileProblem(const QString& path);

/// Where the first activation puts a window of `window` size: centred on a screen of at least
/// 12000 by 9000 twips, else at the screen's left or top edge.
QPoint placedPosition(const QRect& screen, const QSize& window);

/// The program's own file as the desktop should start it: its real path, links resolved.
QString programRealPath();

/// Writes the saved-game file type: the four entries through Reg1, and the desktop's own
/// association in the user's data folder when it is missing or different.
void writeFileType(TheGame& game);

}  // namespace kestrin::window
