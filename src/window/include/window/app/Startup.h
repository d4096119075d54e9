#pragma once
/// The start of the program, and start-up helpers that tests and the program share.

#include "window/app/FileTypeWriter.h"
#include "window/dialogs/Prompt.h"
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <memory>

class QWidget;

namespace kestrin::window {

class GameWindow;

/// The start of the program: the file type, the holder window and the tray icon, every
/// setting, the help texts, then the game file named by `arguments` (none: no file) or the
/// offer to resume the waiting game. More than one argument, or one that is no game file, is
/// reported and start-up goes on. Shows the window at its end unless it sleeps. The file type
/// is written by `fileType` (made here when null) beside the rest; the start is finished
/// (GameWindow::startUpFinished) once the window has shown and the file type is written.
void startUp(GameWindow& game, const QStringList& arguments, std::unique_ptr<FileTypeWriter> fileType = nullptr);

/// Why a path named on the command line is no game file to load ("" when it is one): missing,
/// a folder, unreadable, or too short to hold a game.
QString gameFileProblem(const QString& path);

/// When a game file named from outside is opened: at start, or handed to the running program.
enum class FileOpening { AtStart, WhileRunning };
/// The file of `files` to open, once checked: more than one is reported and only the first
/// taken; one that is no game file is reported (with what happens instead) and "" returned.
QString gameFileToOpen(Prompt& prompt, const QStringList& files, FileOpening when);

/// Where the first activation puts a window of `window` size: centred on a screen of at least
/// 12000 by 9000 twips, else at the screen's left or top edge.
QPoint placedPosition(const QRect& screen, const QSize& window);
/// The same for `window` on its own screen.
QPoint placedPositionOf(const QWidget& window);

/// The default game file: the documents folder (else home) followed by "/Kestrin.kgm".
QString defaultSavePath();

/// The program's own file as the desktop should start it: its real path, links resolved.
QString programRealPath();


}  // namespace kestrin::window
