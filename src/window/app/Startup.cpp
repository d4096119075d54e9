// The load step of the main window, its first activation, and the file type it registers.
#include "window/app/Startup.h"

#include "window/app/FileTypeWriter.h"
#include "window/app/AfterFirstShowing.h"
#include "game/GameFile.h"
#include "game/Paths.h"
#include "window/app/Activation.h"
#include "window/app/ChallengeOffers.h"
#include "window/app/GameWindow.h"
#include "window/app/ScreenPlacement.h"
#include "window/app/Twips.h"
#include "window/dialogs/MailGameDialog.h"
#include "window/help/ContextHelp.h"
#include "window/help/HelpBalloon.h"
#include "window/options/OptionsPane.h"
#include "session/ReplyScan.h"
#include "window/tray/TrayPictures.h"
#include "window/tray/IconTray.h"
#include "window/tray/TrayPresenter.h"

#include <settings/OptionsModel.h>
#include <settings/SettingsStore.h>

#include <kestrin/Version.h>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QDir>
#include <QStandardPaths>

namespace kestrin::window {
namespace {

// The shortest file a save leaves: every record up to the game style's byte.
constexpr qint64 kShortestGameFile = qint64(game::kRecordLength) * (game::kRecordCount - 1) + 1;

// Step 9: each setting read by itself; one that is missing reads as nothing, one that cannot
// be converted leaves its target as it was. The style shown in the pane is the style the
// program then plays.
QString readSettings(GameWindow& game)
{
    game::GameModel& model = game.model();
    const bool firstStart = game.settingsStore().firstStart();
    const settings::StoredSettings s = game.settingsStore().readAll();
    if (s.name)
        model.setUserName(*s.name);
    if (s.currentGame)
        model.setStartTime(*s.currentGame);
    if (s.gameStyle)
        model.setStyle(static_cast<game::GameStyle>(*s.gameStyle));
    settings::applyStartupReads(s, static_cast<uint8_t>(model.style()), game.optionsModel());
    if (firstStart) {
        // Nothing stored yet: options that make the first game work, never half a mail game.
        const settings::GameStyle style =
            settings::applyFirstStartDefaults(game.settingsStore().mailAccountSetUp(), game.optionsModel());
        model.setStyle(static_cast<game::GameStyle>(style));
    }
    return s.saveFilePath.value_or(QString());
}

enum class Resumed { No, Waiting, Sleeping };

// Step 15, second branch: the game that waited for the opponent when the program last ended.
Resumed offerToResume(GameWindow& game)
{
    game::GameModel& model = game.model();
    model.setPlayer2Name(
        QString::fromStdString(game::readPlayer2Name(game.session().gameFilePath()).value_or(std::string())));
    const bool sleep = game.optionsModel().sleep();
    const QString text =
        (sleep ? QCoreApplication::translate(
                     "GameWindow",
                     "Kestrin' is about to go into sleep mode and await the next move from %1 in the current game.")
               : QCoreApplication::translate(
                     "GameWindow",
                     "Kestrin' is about to go into wait mode and await the next move from %1 in the current game."))
            .arg(model.player2Name());
    if (game.prompt().message(text, QCoreApplication::translate("GameWindow", "Resuming Current Game"),
                              Prompt::OkCancel, Prompt::Information) != Prompt::Ok) {
        model.setStartTime(QString());
        return Resumed::No;
    }
    if (sleep) {
        game.tray().show(TrayState::Sleeping);
        game.activation().setWindowPlaced(true);
        game.hide();
        game.contextHelp().hideBalloon();
        // Asleep in the tray; where there is no tray the window is only minimised.
        game.replyScan().resume(IconTray::available());
        game.activation().setWindowPlaced(false);
        return Resumed::Sleeping;
    }
    game.tray().show(TrayState::Waiting);
    game.replyScan().resume(false);
    game.activation().setWindowPlaced(false);
    game.show();
    return Resumed::Waiting;
}

}  // namespace

QPoint placedPositionOf(const QWidget& window)
{
    const QScreen* s = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    const QSize size = window.frameGeometry().size();
    // The screen's panels are not covered: the place is kept inside the available area.
    return insideArea(s ? s->availableGeometry() : QRect(), placedPosition(s ? s->geometry() : QRect(), size), size);
}

QPoint placedPosition(const QRect& screen, const QSize& window)
{
    const int left = screen.width() * kTwipsPerPixel >= 12000 ? (screen.width() - window.width()) / 2 : 0;
    const int top = screen.height() * kTwipsPerPixel >= 9000 ? (screen.height() - window.height()) / 2 : 0;
    return screen.topLeft() + QPoint(left, top);
}

QString gameFileProblem(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QCoreApplication::translate("GameWindow", "The game file %1 could not be found.").arg(path);
    if (!info.isFile())
        return QCoreApplication::translate("GameWindow", "%1 is a folder, not a Kestrin' game file.").arg(path);
    QFile file(path);
    if (!info.isReadable() || !file.open(QIODevice::ReadOnly))
        return QCoreApplication::translate("GameWindow", "The game file %1 could not be read.").arg(path);
    if (file.size() < kShortestGameFile)
        return QCoreApplication::translate("GameWindow", "%1 is not a Kestrin' game file.").arg(path);
    return {};
}

QString gameFileToOpen(Prompt& prompt, const QStringList& files, FileOpening when)
{
    QString file = files.value(0);
    if (files.size() > 1)
        prompt.message(
            QCoreApplication::translate("GameWindow", "Kestrin' opens one game file at a time; only %1 is opened.")
                .arg(file),
            {}, Prompt::OkOnly, Prompt::Exclamation);
    if (file.isEmpty())
        return {};
    const QString problem = gameFileProblem(file);
    if (problem.isEmpty())
        return file;
    prompt.message(when == FileOpening::AtStart
                       ? QCoreApplication::translate("GameWindow", "%1 Kestrin' starts without it.").arg(problem)
                       : QCoreApplication::translate("GameWindow", "%1 The game on the board stays.").arg(problem),
                   {}, Prompt::OkOnly, Prompt::Exclamation);
    return {};
}

QString programRealPath()
{
    const QFileInfo program(QCoreApplication::applicationFilePath());
    const QString real = program.canonicalFilePath();
    return real.isEmpty() ? program.absoluteFilePath() : real;
}

void startUp(GameWindow& game, const QStringList& arguments, std::unique_ptr<FileTypeWriter> fileType)
{
    // 1: the file type is written on a thread of its own beside the rest of the start (a first
    // start makes the store and the desktop's files then); the start is finished once it is.
    if (!fileType)
        fileType = std::make_unique<FileTypeWriter>();
    FileTypeWriter* writer = fileType.release();
    writer->setParent(&game);
    const MainControls& controls = game.controls();
    game::GameModel& model = game.model();
    OptionsPane& pane = game.options();
    Prompt& prompt = game.prompt();
    // 2: the board view paints the clean board from the start.
    // 3: the tray's pictures are read when first shown.
    game.tray().icon().setIcon(game.windowIcon());  // 4
    game.tray().icon().setTipText(QStringLiteral("Kestrin'"));
    game.tray().icon().add();
    controls.versionLabel->setText(
        QCoreApplication::translate("GameWindow", "Version %1").arg(QString::fromLatin1(kVersion)));  // 5
    model.setTurn(1, model.currentPlayer());                                                          // 6
    // 7: the pane is built hidden with the main window; Pic_Opt gets its picture as the pane
    // first opens. The help window is made when first shown, and gives the strip, which shows
    // only with it, its picture then.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect screenArea = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    pane.move(screenArea.left() + screenArea.width(), pane.y());
    model.setTurn(model.turnNumber(), 1);          // 8
    const QString savedPath = readSettings(game);  // 9
    // 10 and 16: the pane is not put on the screen to be taken off again; a window manager
    // would map, place and unmap it, and the player sees nothing of it.
    game.presetOpponentAddress(game.optionsModel().opponentAddress());                     // 11
    game.session().setGameFilePath(!savedPath.isEmpty() ? savedPath : defaultSavePath());  // 12
    game.contextHelp().setTexts(helpTextTable());                                          // 13
    pane.scanChange();                                                                     // 14

    Resumed resumed = Resumed::No;  // 15
    const QString file = gameFileToOpen(prompt, arguments, FileOpening::AtStart);
    if (!file.isEmpty()) {
        game.session().setGameFilePath(file);
        if (game.session().commands().allows(session::Command::Load))
            game.session().load();
    } else if (model.startTime().size() > 3) {
        resumed = offerToResume(game);
    }

    // The window shows as the load step ends, unless it went to sleep. It starts where its first
    // activation puts it, so it is in place even where the desktop does not activate it.
    if (!game.activation().windowPlaced())
        game.move(placedPositionOf(game));
    if (resumed != Resumed::Sleeping)
        game.show();
    else if (!IconTray::available())
        game.showMinimized();
    afterFirstShowing(game, [&game, writer] {
        // Challenges in the inbox are looked for once the player sees the window (or its tray).
        game.challengeOffers().startLooking();
        if (writer->isFinished())
            emit game.startUpFinished();
        else
            QObject::connect(writer, &FileTypeWriter::finished, &game, &GameWindow::startUpFinished);
    });
}

QString defaultSavePath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    return QDir(folder).filePath(QStringLiteral("Kestrin.kgm"));
}

}  // namespace kestrin::window
