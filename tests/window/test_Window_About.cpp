// The about button's frames, the about window, and its link opened in the desktop's browser.
#include "Controls.h"
#include "DesktopFixture.h"
#include "TimerTick.h"
#include "RunEvents.h"

#include "window/about/AboutBox.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWindow>

using namespace kestrin::window;
using namespace kestrin::window::testing;

namespace {

class About : public DesktopFixture {
protected:
    void SetUp() override
    {
        DesktopFixture::SetUp();
        start();
        game().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&game()));
        control<QAction>(game(), "actOptions").trigger();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane()));
    }
    AboutBox& openAbout()
    {
        QTest::mouseClick(&control<QLabel>(pane(), "picAbout"), Qt::LeftButton);
        AboutBox& box = aboutBox(game(), game().prompt());
        EXPECT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == box.windowHandle(); }));
        return box;
    }
};

TEST_F(About, TheButtonsFramesRunBackAndForth)
{
    // From the start state (frame 0) each tick of the animation shows the next frame; after
    // the last frame it runs back, and after the first forwards again.
    const int expected[] = {1, 2, 3, 4, 5, 6, 5, 4, 3, 2, 1, 0, 1, 2};
    for (const int frame : expected) {
        tickTimer(pane(), "timAbout");
        EXPECT_EQ(control<QLabel>(pane(), "picAbout").pixmap().toImage(), pane().aboutFrame(frame).toImage()) << frame;
    }
}

// The animation runs from the pane's first opening on, closed or open, on its own timer, and
// stops only as the program ends.
TEST_F(About, TheAnimationRunsUntilTheProgramEnds)
{
    control<QAction>(game(), "actOptions").trigger();
    ASSERT_FALSE(pane().isOpen());
    EXPECT_TRUE(pane().aboutAnimating());
    const QImage before = control<QLabel>(pane(), "picAbout").pixmap().toImage();
    EXPECT_TRUE(kestrin::testing::runEventsUntil(
        [&] { return control<QLabel>(pane(), "picAbout").pixmap().toImage() != before; }, std::chrono::seconds(5)))
        << "the timer itself ticks";

    game().endProgram();
    EXPECT_FALSE(pane().aboutAnimating());
    EXPECT_FALSE(timerRuns(pane(), "timAbout"));
    const QImage last = control<QLabel>(pane(), "picAbout").pixmap().toImage();
    tickTimer(pane(), "timAbout");
    EXPECT_EQ(control<QLabel>(pane(), "picAbout").pixmap().toImage(), last);
}

TEST_F(About, TheWindowShowsCentredAndHidesWhenItLosesTheFocus)
{
    AboutBox& box = openAbout();
    EXPECT_TRUE(box.isVisible());
    const QRect screen = box.screen()->geometry();
    EXPECT_EQ(box.geometry().center(), screen.center());
    EXPECT_EQ(box.size(), QSize(320, 213));
    EXPECT_EQ(box.versionLabel()->text(), QStringLiteral("Version 1.5 for Linux"));
    EXPECT_EQ(box.linkLabel()->text(), AboutBox::webPageText());
    EXPECT_TRUE(box.linkLabel()->font().underline());
    EXPECT_EQ(box.linkLabel()->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_FALSE(box.noticeLabel()->text().isEmpty());

    game().activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == game().windowHandle(); }));
    EXPECT_FALSE(box.isVisible());

    // Shown again where the player may have moved it: only the first showing centres it.
    box.move(box.pos() + QPoint(10, 10));
    const QPoint moved = box.pos();
    openAbout();
    EXPECT_EQ(box.pos(), moved);
}

TEST_F(About, TheLinkOpensTheWebPageInTheDesktopsBrowser)
{
    // A browser of the player's choosing ($BROWSER), which notes the page it was asked for.
    const QString seen = m_dir.filePath(QStringLiteral("seen.txt"));
    const QString browser = m_dir.filePath(QStringLiteral("browser.sh"));
    QFile script(browser);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1.part' && mv '%1.part' '%1'\n").arg(seen).toUtf8());
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("BROWSER", browser.toUtf8());
    qunsetenv("DEFAULT_BROWSER");

    AboutBox& box = openAbout();
    QTest::mouseClick(box.linkLabel(), Qt::LeftButton);
    EXPECT_TRUE(m_prompt->shown.empty()) << m_prompt->texts().join(u'|').toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(seen); }, 10000));
    QFile page(seen);
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_EQ(QUrl(QString::fromUtf8(page.readAll())), AboutBox::webPage());
}

}  // namespace
