// The tray icon's states and the animations over their full cycles, ticks driven directly.

#include "WindowFixture.h"
#include "window/tray/IconHolder.h"
#include "window/tray/IconTray.h"
#include "window/tray/IntervalTimer.h"
#include "window/app/Tags.h"

#include <set>

namespace kestrin::window::testing {
namespace {

using Tray = WindowFixture;

TEST_F(Tray, ShowsWhatWasWrittenFromTheNextUpdateOn)
{
    IconTray& tray = game().IcoTry();
    EXPECT_TRUE(tray.isAdded());
    EXPECT_EQ(tray.shownTipText(), "Kestrin'");
    EXPECT_EQ(tray.shownIcon().cacheKey(), game().windowIcon().cacheKey());
    EXPECT_EQ(tag(&game().iconHolder()), "0");

    tray.setTipText(QStringLiteral("Kestrin' - Sleeping"));
    tray.setIcon(game().iconHolder().sleepIcon(0));
    EXPECT_EQ(tray.tipText(), "Kestrin' - Sleeping");
    EXPECT_EQ(tray.shownTipText(), "Kestrin'");
    tray.Update();
    EXPECT_EQ(tray.shownTipText(), "Kestrin' - Sleeping");
    EXPECT_EQ(tray.shownIcon().cacheKey(), game().iconHolder().sleepIcon(0).cacheKey());
    tray.remove();
    EXPECT_FALSE(tray.isAdded());
}

TEST_F(Tray, HolderHasEveryPictureAt32Pixels)
{
    const IconHolder& h = game().iconHolder();
    std::vector<QIcon> all = {h.yourTurnIcon(), h.gameOverIcon(), h.thinkIcon(), h.huhIcon(), h.signOnIcon(),
                              h.loadIcon(),     h.sendIcon(), h.signOffIcon(), game().windowIcon()};
    for (int i = 0; i < 8; ++i)
        all.push_back(h.waitIcon(i));
    for (int i = 0; i < 4; ++i)
        all.push_back(h.sleepIcon(i));
    for (int i = 0; i < 5; ++i)
        all.push_back(h.scanIcon(i));
    std::set<QRgb> looks;
    for (const QIcon& icon : all) {
        const QImage image = icon.pixmap(32, 32).toImage();
        ASSERT_FALSE(image.isNull());
        looks.insert(static_cast<QRgb>(qHash(QByteArray(reinterpret_cast<const char*>(image.constBits()),
                                                         image.sizeInBytes()))));
    }
    EXPECT_EQ(looks.size(), all.size());   // no two pictures alike
}

TEST_F(Tray, CellClickRaisesTheTrayFlag)
{
    write(fileOf(1, 1, "Ann", "Bob", 1));
    load();
    EXPECT_FALSE(game().IcoTry().trayFlag());
    click(3);
    EXPECT_TRUE(game().IcoTry().trayFlag());
}

// Sleep: sleepIcon(0..3) at 300 ms, the plain board at 600 ms; the 30th tick shows the board
// and ends the run.
TEST_F(Tray, SleepAnimationRunsItsCycleAndStops)
{
    IntervalTimer& timer = *game().Tim_SlpIco();
    timer.setInterval(300);
    const IconHolder& holder = game().iconHolder();
    for (int tick = 1; tick <= 30; ++tick) {
        game().Tim_SlpIco_Timer();
        const int frame = (tick - 1) % 5;
        const qint64 expected = frame == 4 ? game().windowIcon().cacheKey() : holder.sleepIcon(frame).cacheKey();
        ASSERT_EQ(game().IcoTry().shownIcon().cacheKey(), expected) << tick;
        if (tick < 30) {
            ASSERT_TRUE(timer.isTicking()) << tick;
            ASSERT_EQ(timer.interval(), frame == 4 ? 600 : 300) << tick;
        }
    }
    EXPECT_FALSE(timer.isTicking());
    EXPECT_EQ(timer.interval(), 0);
    EXPECT_FALSE(timer.isEnabled());
    EXPECT_EQ(game().sleepAnimation().time, 0);
}

// Wait: waitIcon(0..7) in turn; the ninth tick shows frame 0 again and ends the run, and the
// next run goes on with frame 1.
TEST_F(Tray, WaitAnimationRunsNineTicksAndGoesOnWhereItStopped)
{
    IntervalTimer& timer = *game().Tim_WaitIco();
    timer.setInterval(1250);
    const IconHolder& holder = game().iconHolder();
    for (int tick = 1; tick <= 9; ++tick) {
        game().Tim_WaitIco_Timer();
        ASSERT_EQ(game().IcoTry().shownIcon().cacheKey(), holder.waitIcon((tick - 1) % 8).cacheKey()) << tick;
        ASSERT_EQ(timer.isTicking(), tick < 9) << tick;
    }
    EXPECT_EQ(timer.interval(), 1250);
    timer.setEnabled(true);
    game().Tim_WaitIco_Timer();
    EXPECT_EQ(game().IcoTry().shownIcon().cacheKey(), holder.waitIcon(1).cacheKey());
}

TEST_F(Tray, ScanLensNeverJumpsAcrossAndReportsAFrameOutOfRange)
{
    std::set<int> fromCentre;
    for (int run = 0; run < 60; ++run) {
        const int next = game().AnimateScanIcon(0);
        ASSERT_GE(next, 1);
        ASSERT_LE(next, 4);
        fromCentre.insert(next);
        for (int from = 1; from <= 4; ++from) {
            const int n = game().AnimateScanIcon(from);
            ASSERT_GE(n, 0);
            ASSERT_LE(n, 4);
            ASSERT_NE(n, (from + 1) % 4 + 1) << from;   // 1<->3, 2<->4
        }
        QTest::qWait(1);   // the lens is seeded from the clock
    }
    EXPECT_GT(fromCentre.size(), 1u);
    EXPECT_TRUE(m_prompt->shown.empty());

    EXPECT_EQ(game().AnimateScanIcon(5), 0);
    EXPECT_EQ(m_prompt->texts(), QStringList{"Error animating Search Icon. Index out of range. Index = 5"});
}

}  // namespace
}  // namespace kestrin::window::testing
