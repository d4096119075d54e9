// The "your turn" message through the tray icon, on an X server with a real tray (trayer).
#include "window/tray/TrayPictures.h"
#include "window/tray/IconTray.h"
#include "window/tray/ReplyNotifier.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/prctl.h>

using namespace kestrin::window;

namespace {

TEST(ReplyNotifierTray, AwayPlayerSeesTheTrayMessageWithTheNameAsTyped)
{
    QProcess trayer;
    trayer.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    trayer.start(QStringLiteral("trayer"), {QStringLiteral("--edge"), QStringLiteral("top")});
    ASSERT_TRUE(trayer.waitForStarted(10000));
    ASSERT_TRUE(QTest::qWaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 10000));

    QWidget window;
    IconTray tray;
    tray.setIcon(programIcon());
    tray.add();
    // A notification service would be asked on this bus; there is none, and none is needed.
    ReplyNotifier notifier(&window, &tray,
                           QDBusConnection::connectToBus(QStringLiteral("unix:path=") +
                                                             QDir::temp().filePath(QStringLiteral("no-such-bus")),
                                                         QStringLiteral("nobus")));
    EXPECT_TRUE(notifier.notifyYourTurn(QStringLiteral("Tom & <b>Jerry</b>")));
    QLabel* shown = nullptr;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->isVisible() && qstrcmp(top->metaObject()->className(), "QBalloonTip") == 0)
                    for (QLabel* label : top->findChildren<QLabel*>())
                        if (label->text().startsWith(QLatin1String("Your turn")))
                            shown = label;
            return shown != nullptr;
        },
        10000));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text(), "Your turn in the game against Tom & <b>Jerry</b>");
    EXPECT_EQ(shown->textFormat(), Qt::PlainText);

    tray.remove();
    trayer.terminate();
    trayer.waitForFinished(5000);
    QDBusConnection::disconnectFromBus(QStringLiteral("nobus"));
}

}  // namespace
