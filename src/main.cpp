// Kestrin': five in a row, by mail, locally or against the computer.

#include "window/TheGame.h"

#include <QApplication>
#include <QScreen>
#include <QStringList>
#include <cstdio>
#include <cstring>

namespace {

const char* const kUsage =
    "Usage: kestrin [GAME-FILE]\n"
    "Five in a row, by mail, locally or against the computer.\n"
    "\n"
    "  GAME-FILE      a saved game (.kgm) to load at start\n"
    "  -h, --help     show this help and exit\n"
    "  -v, --version  show the version and exit\n";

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
            std::printf("Kestrin' %s\n", KESTRIN_VERSION);
            return 0;
        }
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrin'"));
    QApplication::setApplicationVersion(QStringLiteral(KESTRIN_VERSION));
    // The main window has no task bar entry: the program ends through its Exit button.
    QApplication::setQuitOnLastWindowClosed(false);

    QStringList args = QApplication::arguments();
    args.removeFirst();
    kestrin::window::TheGame game;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        game.move(area.center() - game.rect().center());
    }
    game.startUp(args.join(u' '));
    game.show();
    return QApplication::exec();
}
