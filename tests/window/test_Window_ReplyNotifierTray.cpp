// The "your turn" message and the challenge's offer through the tray icon, on an X server with
// a real tray (trayer).
#include "window/tray/ChallengeNotifier.h"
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

/// The tray's message balloon on the screen whose text begins with `opening`.
QWidget* balloonSaying(const QString& opening)
{
    // The balloon's class is private to Qt, so it is recognised by its meta-object class name
    // rather than by a cast. The visibility check skips a balloon that is already closed but not
    // yet destroyed.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && qstrcmp(top->metaObject()->className(), "QBalloonTip") == 0)
            for (QLabel* label : top->findChildren<QLabel*>())
                if (label->text().startsWith(opening))
                    return top;
    // Null means "not on the screen at this moment", so callers can poll this function inside
    // qWaitFor.
    return nullptr;
}

// A failed ASSERT returns only from this helper, not from the test. Callers therefore wrap the
// call in ASSERT_NO_FATAL_FAILURE to stop there too.
void startTrayer(QProcess& trayer)
{
    // Runs in the child between fork and exec. The kernel then sends trayer SIGTERM when its
    // parent dies, so a test run that crashes before terminate() leaves no tray behind.
    trayer.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    trayer.start(QStringLiteral("trayer"), {QStringLiteral("--edge"), QStringLiteral("top")});
    ASSERT_TRUE(trayer.waitForStarted(10000));
    // A started process has not necessarily claimed the system tray yet, so availability is polled
    // separately, for up to 10 seconds.
    ASSERT_TRUE(QTest::qWaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 10000));
}

TEST(ReplyNotifierTray, AwayPlayerSeesTheTrayMessageWithTheNameAsTyped)
{
    QProcess trayer;
    ASSERT_NO_FATAL_FAILURE(startTrayer(trayer));

    QWidget window;
    IconTray tray;
    tray.setIcon(programIcon());
    tray.add();
    // A notification service would be asked on this bus; there is none, and none is needed.
    ReplyNotifier notifier(&window, &tray,
                           QDBusConnection::connectToBus(QStringLiteral("unix:path=") +
                                                             QDir::temp().filePath(QStringLiteral("no-such-bus")),
                                                         QStringLiteral("nobus")));
    // The name carries an ampersand and tags so that any escaping or rich-text rendering would
    // show up in the checks of text and format below.
    EXPECT_TRUE(notifier.notifyYourTurn(QStringLiteral("Tom & <b>Jerry</b>")));
    QLabel* shown = nullptr;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // The search is written out here instead of using balloonSaying because the checks
            // need the label itself, for its text format, not the balloon around it.
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->isVisible() && qstrcmp(top->metaObject()->className(), "QBalloonTip") == 0)
                    for (QLabel* label : top->findChildren<QLabel*>())
                        if (label->text().startsWith(QLatin1String("Your turn")))
                            shown = label;
            return shown != nullptr;
        },
        10000));
    // The wait above is only an EXPECT, so after a timeout the test is still running; this stops
    // it before the null label is dereferenced.
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text(), "Your turn in the game against Tom & <b>Jerry</b>");
    EXPECT_EQ(shown->textFormat(), Qt::PlainText);

    tray.remove();
    trayer.terminate();
    trayer.waitForFinished(5000);
    // Qt keeps a named connection until it is disconnected by that name. The other test uses a
    // different name, so the two never share one.
    QDBusConnection::disconnectFromBus(QStringLiteral("nobus"));
}

// A click on the offer's message asks for the answer; a message left until it goes is Later,
// and a click on another message of the program's asks nothing.
TEST(ReplyNotifierTray, TheOffersMessageIsAnsweredByAClickOrPutOffWhenItGoes)
{
    QProcess trayer;
    ASSERT_NO_FATAL_FAILURE(startTrayer(trayer));
    IconTray tray;
    tray.setIcon(programIcon());
    tray.add();
    ChallengeNotifier notifier(&tray, QDBusConnection::connectToBus(QStringLiteral("unix:path=") +
                                                                        QDir::temp().filePath(QStringLiteral("no-bus")),
                                                                    QStringLiteral("nobus2")));
    int asked = 0, putOff = 0;
    QObject::connect(&notifier, &ChallengeNotifier::answerWanted, [&] { ++asked; });
    QObject::connect(&notifier, &ChallengeNotifier::laterWanted, [&] { ++putOff; });
    const kestrin::session::ChallengeOffer offer{QStringLiteral("Ann"),
                                                 QStringLiteral("ann@example.test"),
                                                 QStringLiteral("Hello!"),
                                                 QStringLiteral("12:00:00"),
                                                 {}};

    notifier.offer(offer);
    QWidget* balloon = nullptr;
    // The assignment inside the condition is intended: it keeps the balloon found by the last poll
    // for the click that follows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (balloon = balloonSaying(QStringLiteral("Ann challenges"))); }, 10000));
    QTest::mouseClick(balloon, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(QTest::qWaitFor([&] { return asked == 1; }, 5000));

    notifier.offer(offer);
    ASSERT_TRUE(QTest::qWaitFor([&] { return balloonSaying(QStringLiteral("Ann challenges")) != nullptr; }, 10000));
    // Nobody clicks this second offer, so the wait has to outlast the balloon's own display time,
    // hence 30 seconds instead of 5.
    EXPECT_TRUE(QTest::qWaitFor([&] { return putOff == 1; }, 30000));
    // The program's other messages are no answer to the offer put off.
    tray.findChild<QSystemTrayIcon*>()->showMessage(QStringLiteral("Kestrin'"), QStringLiteral("Your turn"));
    // The pointer is fetched afresh, since the balloon it held belonged to the first offer and may
    // be gone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (balloon = balloonSaying(QStringLiteral("Your turn"))); }, 10000));
    QTest::mouseClick(balloon, Qt::LeftButton, {}, QPoint(10, 10));
    // A signal that must not come cannot be waited for, so the event loop runs for 200 ms to let a
    // wrong one arrive. The counts must stay at 1 each: asked from the first offer's click, putOff
    // from the second offer's expiry.
    QTest::qWait(200);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(putOff, 1);

    tray.remove();
    trayer.terminate();
    trayer.waitForFinished(5000);
    QDBusConnection::disconnectFromBus(QStringLiteral("nobus2"));
}

}  // namespace
