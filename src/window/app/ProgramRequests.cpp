#include "window/app/ProgramRequests.h"

#include "window/app/GameWindow.h"
#include "window/app/Startup.h"
#include "session/ReplyScan.h"

#include <instance/SingleInstance.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

namespace kestrin::window {
namespace {

// How often a file handed over while a question is open looks again whether it may load.
constexpr int kRetryMilliseconds = 300;

}  // namespace

void answerProgramRequests(GameWindow& game, instance::SingleInstance& instance)
{
    QObject::connect(&instance, &instance::SingleInstance::activateRequested, &game, [&game] { bringToFront(game); });
    QObject::connect(&instance, &instance::SingleInstance::openRequested, &game,
                     [&game](const QStringList& files) { openHandedFiles(game, files); });
    QObject::connect(&instance, &instance::SingleInstance::actionRequested, &game,
                     [&game](const QString& name) { runNamedAction(game, name); });
}

void bringToFront(GameWindow& game)
{
    if (game.programEnded())
        return;
    session::ReplyScan& replyScan = game.replyScan();
    if (replyScan.asleepInTray() && !game.isVisible()) {
        replyScan.trayClicked();
        return;
    }
    if (game.isMinimized())
        game.showNormal();
    else
        game.show();
    game.raise();
    game.activateWindow();
    // A question already open stays in front of the board.
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
    }
}

void openHandedFiles(GameWindow& game, const QStringList& files)
{
    if (game.programEnded())
        return;
    bringToFront(game);
    // One question at a time: the file waits until the one on screen is answered.
    if (QApplication::activeModalWidget()) {
        QTimer::singleShot(kRetryMilliseconds, &game, [window = QPointer<GameWindow>(&game), files] {
            if (window)
                openHandedFiles(*window, files);
        });
        return;
    }
    const QString file = gameFileToOpen(game.prompt(), files, FileOpening::WhileRunning);
    if (file.isEmpty())
        return;
    if (!game.session().commands().allows(session::Command::Load)) {
        // The board waits for the opponent's move: loading another file now would lose the wait.
        game.prompt().message(QCoreApplication::translate("GameWindow",
                                                          "Kestrin' is waiting for the next move from %1 and does "
                                                          "not open %2 now. Load it once the game is your turn.")
                                  .arg(game.model().player2Name(), file),
                              {}, Prompt::OkOnly, Prompt::Exclamation);
        return;
    }
    game.session().setGameFilePath(file);
    game.session().load();
}

bool runNamedAction(GameWindow& game, const QString& name)
{
    if (name.isEmpty() || game.programEnded())
        return false;
    const QString objectName = QStringLiteral("act") + name.left(1).toUpper() + name.mid(1);
    auto* action = game.findChild<QAction*>(objectName, Qt::FindDirectChildrenOnly);
    if (!action)
        return false;
    bringToFront(game);
    if (game.mayRun(action))
        action->trigger();
    return true;
}

}  // namespace kestrin::window
