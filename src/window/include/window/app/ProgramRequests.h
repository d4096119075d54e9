#pragma once
/// What a later start of the program, or the desktop, asks of the running program: to come to
/// the front, to open a game file, or to run one of the window's actions.

#include <QStringList>

namespace kestrin::instance {
class SingleInstance;
}

namespace kestrin::window {

class GameWindow;

/// Answers `instance`'s requests with `game` for as long as both live.
void answerProgramRequests(GameWindow& game, instance::SingleInstance& instance);

/// Brings the window to the front and gives it the focus; asleep in the tray it is woken as a
/// click on the tray icon wakes it.
void bringToFront(GameWindow& game);

/// Opens the first of `files` as start-up opens a file named on its command line (the same
/// checks and questions), once the window is in front and no question is open.
void openHandedFiles(GameWindow& game, const QStringList& files);

/// Runs the window's action called `name` ("new", "load", "options", "rules", ...), as its
/// button or key would, if it is enabled. Returns whether there is such an action.
bool runNamedAction(GameWindow& game, const QString& name);

}  // namespace kestrin::window
