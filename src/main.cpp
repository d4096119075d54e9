// Kestrin': five in a row, by mail, locally or against the computer.

#include "window/app/MailSetup.h"
#include "window/app/GameWindow.h"
#include "window/app/FileTypeWriter.h"
#include "window/app/ProgramRequests.h"

#include <instance/SingleInstance.h>
#include <settings/SettingsStore.h>

#include <kestrin/Version.h>
#include <QApplication>
#include <QDBusConnection>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QTextStream>
#include <QTimer>
#include <QStringList>
#include <cstdio>
#include <cstring>

namespace {

const char* const kUsage = "Usage: kestrin [GAME-FILE]\n"
                           "Five in a row, by mail, locally or against the computer.\n"
                           "\n"
                           "  GAME-FILE      a saved game (.kgm) to load at start\n"
                           "  --check-mail   sign on to your mail account, say what works, and exit\n"
                           "  -h, --help     show this help and exit\n"
                           "  -v, --version  show the version and exit\n";

// Ends the event loop once `game` has painted for the first time and its start has done the
// work that waits for that, writing nothing. The board covers the whole window and paints
// opaquely, so the paint events go to the window's children, not to the window itself: any
// paint within the window counts.
void quitAfterFirstPaint(kestrin::window::GameWindow& game)
{
    struct FirstPaint : QObject {
        explicit FirstPaint(QWidget& shown) : QObject(&shown), window(shown) {}
        bool eventFilter(QObject* object, QEvent* event) override
        {
            if (event->type() == QEvent::Paint && object->isWidgetType() &&
                static_cast<QWidget*>(object)->window() == &window) {
                qApp->removeEventFilter(this);
                painted = true;
                quitWhenDone();
            }
            return false;
        }
        void quitWhenDone()
        {
            if (painted && started)
                QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        }
        QWidget& window;
        bool painted = false;
        bool started = false;
    };
    auto* watch = new FirstPaint(game);
    qApp->installEventFilter(watch);
    QObject::connect(&game, &kestrin::window::GameWindow::startUpFinished, watch, [watch] {
        watch->started = true;
        watch->quitWhenDone();
    });
}

}  // namespace

int main(int argc, char** argv)
{
    // These answer without a display, so they work over ssh and in scripts.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0 || std::strcmp(argv[i], "-v") == 0) {
            std::printf("Kestrin' %s\n", kestrin::kVersion);
            return 0;
        }
    }

    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--check-mail") == 0) {
            // Diagnoses the mail set-up without opening the game window.
            QCoreApplication app(argc, argv);
            QTextStream out(stdout);
            QTextStream err(stderr);
            return kestrin::window::MailSetup::runCheckMail(out, err);
        }
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrin'"));
    QApplication::setApplicationVersion(QString::fromLatin1(kestrin::kVersion));
    // The desktop entry and the window are one application for task bars and notifications.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kestrin::instance::kApplicationId));
    // Closing the window asks the exit step; the program ends only through it.
    QApplication::setQuitOnLastWindowClosed(false);

    QStringList args = QApplication::arguments();
    args.removeFirst();

    // One program per user and settings folder: a second start (a saved game opened from the
    // file manager while the game runs) hands its file to the running one and ends.
    const QString settingsFolder = kestrin::settings::SettingsStore::folder();
    const QString runtimeFolder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    kestrin::instance::SingleInstance instance(kestrin::instance::SingleInstance::keyFor(settingsFolder),
                                               QDBusConnection::sessionBus(),
                                               QDir::isAbsolutePath(runtimeFolder) ? runtimeFolder : QString());
    if (instance.start(args) == kestrin::instance::SingleInstance::Start::HandedOver)
        return 0;

    // The file type is written beside the window's construction: a first start makes the store
    // and the desktop's files then.
    auto fileType = std::make_unique<kestrin::window::FileTypeWriter>();
    kestrin::window::GameWindow game;
    kestrin::window::answerProgramRequests(game, instance);
    kestrin::window::MailSetup mail(game);
    // For the start-up benchmark only: end as soon as the window has first been painted.
    if (qEnvironmentVariableIsSet("KESTRIN_QUIT_AFTER_SHOW"))
        quitAfterFirstPaint(game);
    // Places and shows the window itself (or leaves it asleep in the tray).
    game.startUpWithArguments(args, std::move(fileType));
    return QApplication::exec();
}
