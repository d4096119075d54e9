// Kestrin': five in a row, by mail, locally or against the computer.

#include "window/app/MailSetup.h"
#include "window/app/GameWindow.h"
#include "window/app/FileTypeWriter.h"
#include "window/app/ProgramRequests.h"
#include "window/help/ContextHelp.h"
#include "window/help/HelpBalloon.h"

#include <instance/SingleInstance.h>
#include <settings/OptionsModel.h>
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
#include <chrono>
#include <cstdio>
#include <cstring>
#include <malloc.h>

namespace {

const char* const kUsage = "Usage: kestrin [GAME-FILE]\n"
                           "Five in a row, by mail, locally or against the computer.\n"
                           "\n"
                           "  GAME-FILE      a saved game (.kgm) to load at start\n"
                           "  --check-mail   sign on to your mail account, say what works, and exit\n"
                           "  -h, --help     show this help and exit\n"
                           "  -v, --version  show the version and exit\n";

// For the start-up benchmark: prints when the window is first on the screen with its start's
// work done ("shown") and when the help balloon is ("balloon"), in nanoseconds of the steady
// clock, and ends once both are, writing nothing. A window counts as on the screen once the
// event loop is back from its first paint. The board covers the whole window and paints
// opaquely, so the paint events go to the window's children, not to the window itself: any
// paint within the window counts.
class StartUpTimes : public QObject {
public:
    explicit StartUpTimes(kestrin::window::GameWindow& game) : QObject(&game), m_game(game)
    {
        qApp->installEventFilter(this);
        connect(&game, &kestrin::window::GameWindow::startUpFinished, this, [this] {
            m_started = true;
            reportShown();
        });
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::WindowActivate && object == &m_game)
            m_activated = true;
        if (event->type() != QEvent::Paint || !object->isWidgetType())
            return false;
        const QWidget* painted = static_cast<QWidget*>(object)->window();
        if (painted == &m_game && !m_windowPainted) {
            m_windowPainted = true;
            QTimer::singleShot(0, this, [this] {
                m_windowOnScreen = true;
                reportShown();
            });
        } else if (painted == m_game.contextHelp().existingBalloon() && !m_balloonPainted) {
            m_balloonPainted = true;
            QTimer::singleShot(0, this, [this] {
                report("balloon");
                m_balloonShown = true;
                quitWhenDone();
            });
        }
        return false;
    }

private:
    static constexpr int kActivationWait = 500;

    static void report(const char* what)
    {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        std::printf("%s %lld\n", what,
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
        std::fflush(stdout);
    }
    void reportShown()
    {
        if (!m_windowOnScreen || !m_started || m_shown)
            return;
        report("shown");
        m_shown = true;
        // The balloon shows at the first activation; a desktop without a window manager may
        // never activate the window, and then there is none to wait for.
        if (m_game.optionsModel().helpOn() && !m_activated)
            QTimer::singleShot(kActivationWait, this, [this] {
                if (!m_activated)
                    QCoreApplication::exit(0);
            });
        quitWhenDone();
    }
    void quitWhenDone()
    {
        if (m_shown && (m_balloonShown || !m_game.optionsModel().helpOn()))
            QCoreApplication::exit(0);
    }

    kestrin::window::GameWindow& m_game;
    bool m_activated = false;
    bool m_windowPainted = false;
    bool m_windowOnScreen = false;
    bool m_balloonPainted = false;
    bool m_balloonShown = false;
    bool m_started = false;
    bool m_shown = false;
};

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
    // Once the start's threads have done their drawing and writing and ended, what they freed
    // goes back to the system rather than stay with the program for good.
    QObject::connect(&game, &kestrin::window::GameWindow::startUpFinished, &game, [] { malloc_trim(0); });
    // For the start-up benchmark only: end as soon as the window and its help are on the screen.
    if (qEnvironmentVariableIsSet("KESTRIN_QUIT_AFTER_SHOW"))
        new StartUpTimes(game);
    // Places and shows the window itself (or leaves it asleep in the tray).
    game.startUpWithArguments(args, std::move(fileType));
    return QApplication::exec();
}
