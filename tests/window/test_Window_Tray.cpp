// The tray icon's states and the animations over their full cycles, each tick delivered
// through the animation's own timer.

#include "Looks.h"
#include "TimerTick.h"
#include "WindowFixture.h"
#include "window/tray/TrayPictures.h"
#include "window/tray/IconTray.h"
#include "window/tray/TrayPresenter.h"
#include "window/app/WidgetFlags.h"

#include <optional>
#include <set>

namespace kestrin::window::testing {
namespace {

using Tray = WindowFixture;

TEST_F(Tray, ShowsWhatWasWrittenFromTheNextRefreshOn)
{
    // The tray keeps two sets of values: the written ones, which tipText() returns, and the shown
    // ones, which shownTipText() and shownIcon() return. Only the shown ones are what refresh()
    // brings up to date.
    IconTray& tray = game().tray().icon();
    // The pictures are told apart by how they look: two that differ must look different.
    ASSERT_FALSE(looks(game().windowIcon()).isNull());
    // These checks come first and end the test on failure: if two of the pictures looked the same,
    // the icon comparisons below would pass whichever one was shown.
    ASSERT_NE(looks(game().windowIcon()), looks(game().trayPictures().sleepIcon(0)));
    ASSERT_NE(looks(game().trayPictures().sleepIcon(0)), looks(game().trayPictures().sleepIcon(1)));
    EXPECT_TRUE(tray.isAdded());
    EXPECT_EQ(tray.shownTipText(), "Kestrin'");
    EXPECT_EQ(looks(tray.shownIcon()), looks(game().windowIcon()));
    EXPECT_FALSE(game().replyScan().asleepInTray());

    tray.setTipText(QStringLiteral("Kestrin' - Sleeping"));
    tray.setIcon(game().trayPictures().sleepIcon(0));
    // The new tip can be read back at once while the old one is still shown, so a caller that
    // writes straight to the icon has to call refresh() as well.
    EXPECT_EQ(tray.tipText(), "Kestrin' - Sleeping");
    EXPECT_EQ(tray.shownTipText(), "Kestrin'");
    tray.refresh();
    EXPECT_EQ(tray.shownTipText(), "Kestrin' - Sleeping");
    EXPECT_EQ(looks(tray.shownIcon()), looks(game().trayPictures().sleepIcon(0)));
    tray.remove();
    EXPECT_FALSE(tray.isAdded());
}

TEST_F(Tray, HolderHasEveryPictureAt32Pixels)
{
    const TrayPictures& h = game().trayPictures();
    // Nine single pictures here, then 8 waiting, 4 sleeping and 5 scanning frames make 26. A new
    // picture has to be added to this list by hand to be covered.
    std::vector<QIcon> all = {h.yourTurnIcon(), h.gameOverIcon(), h.thinkIcon(),   h.huhIcon(),        h.signOnIcon(),
                              h.loadIcon(),     h.sendIcon(),     h.signOffIcon(), game().windowIcon()};
    for (int i = 0; i < 8; ++i)
        all.push_back(h.waitIcon(i));
    for (int i = 0; i < 4; ++i)
        all.push_back(h.sleepIcon(i));
    for (int i = 0; i < 5; ++i)
        all.push_back(h.scanIcon(i));
    // This local set hides the looks() function for the rest of the test. It holds one hash of the
    // pixel bytes per picture, so two identical pictures leave it with 25 entries against 26
    // icons.
    std::set<QRgb> looks;
    for (const QIcon& icon : all) {
        const QImage image = icon.pixmap(32, 32).toImage();
        ASSERT_FALSE(image.isNull());
        looks.insert(static_cast<QRgb>(
            qHash(QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes()))));
    }
    EXPECT_EQ(looks.size(), all.size());  // no two pictures alike
}

// The program icon comes ready-drawn at the sizes a window's icon is set in; each must be
// what the SVG draws, or the window and tray would show a stale picture.
TEST_F(Tray, ProgramIconIsTheSvgDrawingAtEverySize)
{
    const QIcon drawn = programIcon();
    const QIcon svg = programIconFromSvg();
    EXPECT_EQ(drawn.availableSizes(), svg.availableSizes());  // a window asks for the same sizes
    for (int side : {16, 22, 24, 32, 48, 64, 128, 256}) {
        // The disabled look is compared as well, since an icon can carry its own pixmap for that
        // mode or have Qt derive one from the normal picture.
        for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled}) {
            SCOPED_TRACE(::testing::Message() << side << " pixels, mode " << int(mode));
            const QImage a = drawn.pixmap(QSize(side, side), mode).toImage();
            const QImage b = svg.pixmap(QSize(side, side), mode).toImage();
            // QIcon may return a pixmap smaller than the one asked for, so the size is settled
            // before the pixels are compared.
            ASSERT_EQ(a.size(), QSize(side, side));
            // QImage counts two images of different formats as unequal, so both are brought to
            // ARGB32 and only the pixels decide.
            EXPECT_EQ(a.convertToFormat(QImage::Format_ARGB32), b.convertToFormat(QImage::Format_ARGB32));
        }
    }
}

TEST_F(Tray, EveryStateShowsItsTipAndPictureAtOnce)
{
    TrayPresenter& tray = game().tray();
    const TrayPictures& h = game().trayPictures();
    // No refresh() is called here: show() has to bring both tip and picture to the tray by itself.
    // YourTurnTaken is the state that mixes two others, keeping the your-turn picture under the
    // plain tip.
    const struct {
        TrayState state;
        const char* tip;
        QIcon picture;
    } states[] = {
        {TrayState::Loading, "Kestrin' - Loading...", h.loadIcon()},
        {TrayState::Plain, "Kestrin'", game().windowIcon()},
        {TrayState::Thinking, "Kestrin' - Thinking...", h.thinkIcon()},
        {TrayState::GameOver, "Kestrin' - Game Over", h.gameOverIcon()},
        {TrayState::Sending, "Kestrin' - Sending...", h.sendIcon()},
        {TrayState::SigningOn, "Kestrin' - Signing On to Mail..", h.signOnIcon()},
        {TrayState::SigningOff, "Kestrin' - Signing Off Mail...", h.signOffIcon()},
        {TrayState::Waiting, "Kestrin' - Waiting", h.waitIcon(0)},
        {TrayState::Sleeping, "Kestrin' - Sleeping", h.sleepIcon(0)},
        {TrayState::YourTurn, "Kestrin' - Your Turn", h.yourTurnIcon()},
        {TrayState::YourTurnTaken, "Kestrin'", h.yourTurnIcon()},
        {TrayState::Huh, "Kestrin' - Huh?", h.huhIcon()},
    };
    for (const auto& s : states) {
        SCOPED_TRACE(s.tip);
        tray.show(s.state);
        EXPECT_EQ(tray.icon().shownTipText(), QString::fromUtf8(s.tip));
        EXPECT_EQ(looks(tray.icon().shownIcon()), looks(s.picture));
    }
    // Scanning is tested apart from the table because its picture depends on the second argument
    // of show(), the lens frame from 0 to 4.
    for (int frame = 0; frame <= 4; ++frame) {
        tray.show(TrayState::Scanning, frame);
        EXPECT_EQ(tray.icon().shownTipText(), QStringLiteral("Kestrin' - Scanning..."));
        EXPECT_EQ(looks(tray.icon().shownIcon()), looks(h.scanIcon(frame))) << frame;
    }
}

// Waiting and sleeping each start their own animation and stop the other; the reply stops
// both, and so does either stop the wait asks for. The other states leave it running: the
// lens scans while the clock or the Zs animate.
TEST_F(Tray, OneAnimationRunsAtATime)
{
    using Animation = TrayPresenter::Animation;
    TrayPresenter& tray = game().tray();
    enum class Stop { None, All, Sleep };
    // A step shows a state, asks for a stop, or both. With no state set, show() is skipped and
    // only the stop acts on what the earlier steps left running.
    struct Step {
        const char* what;
        std::optional<TrayState> state;
        Stop stop;
        Animation runs;
    };
    // The order matters, as each row starts from the animation the row before it left. "Sleep
    // stopped while waiting", for example, proves that stopSleepAnimation() spares the wait only
    // because the wait is still running at that point.
    const Step steps[] = {
        {"waiting", TrayState::Waiting, Stop::None, Animation::Wait},
        {"scanning while waiting", TrayState::Scanning, Stop::None, Animation::Wait},
        {"sleep stopped while waiting", std::nullopt, Stop::Sleep, Animation::Wait},
        {"sleeping", TrayState::Sleeping, Stop::None, Animation::Sleep},
        {"scanning while sleeping", TrayState::Scanning, Stop::None, Animation::Sleep},
        {"huh while sleeping", TrayState::Huh, Stop::None, Animation::Sleep},
        {"sleep stopped", std::nullopt, Stop::Sleep, Animation::None},
        {"waiting again", TrayState::Waiting, Stop::None, Animation::Wait},
        {"your turn", TrayState::YourTurn, Stop::None, Animation::None},
        {"sleeping again", TrayState::Sleeping, Stop::None, Animation::Sleep},
        {"both stopped", std::nullopt, Stop::All, Animation::None},
    };
    EXPECT_EQ(tray.animation(), Animation::None);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.state)
            tray.show(*s.state);
        if (s.stop == Stop::All)
            tray.stopAnimations();
        else if (s.stop == Stop::Sleep)
            tray.stopSleepAnimation();
        EXPECT_EQ(tray.animation(), s.runs);
        // The two timers are checked besides animation(), so the reported state cannot drift from
        // what really runs, and a switch that forgot to stop the old timer would fail here.
        EXPECT_EQ(timerRuns(game(), "Tim_SlpIco"), s.runs == Animation::Sleep);
        EXPECT_EQ(timerRuns(game(), "Tim_WaitIco"), s.runs == Animation::Wait);
    }
}

TEST_F(Tray, CellClickRaisesTheTrayFlag)
{
    write(fileOf(1, 1, "Ann", "Bob", 1));
    load();
    // The flag has to be down after loading, or the check after the click would prove nothing.
    EXPECT_FALSE(game().tray().icon().trayFlag());
    click(3);
    EXPECT_TRUE(game().tray().icon().trayFlag());
}

// Sleep: sleepIcon(0..3) at 300 ms, the plain board at 600 ms; the 30th tick shows the board
// and ends the run. A tick after the end changes nothing.
TEST_F(Tray, SleepAnimationRunsItsCycleAndStops)
{
    TrayPresenter& tray = game().tray();
    const TrayPictures& holder = game().trayPictures();
    tray.show(TrayState::Sleeping);
    for (int tick = 1; tick <= 30; ++tick) {
        tickTimer(game(), "Tim_SlpIco");
        // Ticks count from 1 and frames from 0: tick 1 gives frame 0, tick 5 gives frame 4, the
        // board, and tick 6 starts over. Tick 30 gives 29 % 5 = 4, so the run ends on the board
        // after six whole cycles.
        const int frame = (tick - 1) % 5;
        const QImage expected = looks(frame == 4 ? game().windowIcon() : holder.sleepIcon(frame));
        ASSERT_EQ(looks(tray.icon().shownIcon()), expected) << tick;
        ASSERT_EQ(tray.animation(), tick < 30 ? TrayPresenter::Animation::Sleep : TrayPresenter::Animation::None)
            << tick;
    }
    EXPECT_FALSE(timerRuns(game(), "Tim_SlpIco"));
    // The end of the run also clears the counters, so the next sleep starts from the beginning,
    // unlike the wait, which keeps its place.
    EXPECT_EQ(tray.sleepAnimation().time, 0);
    tickTimer(game(), "Tim_SlpIco");
    EXPECT_EQ(looks(tray.icon().shownIcon()), looks(game().windowIcon()));
    EXPECT_EQ(tray.sleepAnimation().frame, 0);
}

// Wait: waitIcon(0..7) in turn; the ninth tick shows frame 0 again and ends the run, and the
// next run goes on with frame 1.
TEST_F(Tray, WaitAnimationRunsNineTicksAndGoesOnWhereItStopped)
{
    TrayPresenter& tray = game().tray();
    const TrayPictures& holder = game().trayPictures();
    tray.show(TrayState::Waiting);
    for (int tick = 1; tick <= 9; ++tick) {
        tickTimer(game(), "Tim_WaitIco");
        // Eight pictures over nine ticks: tick 8 shows frame 7 and tick 9 wraps round to 8 % 8 =
        // 0.
        ASSERT_EQ(looks(tray.icon().shownIcon()), looks(holder.waitIcon((tick - 1) % 8))) << tick;
        ASSERT_EQ(tray.animation(), tick < 9 ? TrayPresenter::Animation::Wait : TrayPresenter::Animation::None) << tick;
    }
    EXPECT_FALSE(timerRuns(game(), "Tim_WaitIco"));
    tickTimer(game(), "Tim_WaitIco");
    EXPECT_EQ(looks(tray.icon().shownIcon()), looks(holder.waitIcon(0))) << "a stopped animation stays";
    // Showing the state again restarts the timer but must not rewind the frame. The last run ended
    // on frame 0, so the first tick now has to give frame 1.
    tray.show(TrayState::Waiting);
    tickTimer(game(), "Tim_WaitIco");
    EXPECT_EQ(looks(tray.icon().shownIcon()), looks(holder.waitIcon(1)));
}

TEST_F(Tray, ScanLensNeverJumpsAcrossAndReportsAFrameOutOfRange)
{
    std::set<int> fromCentre;
    // The next frame varies from call to call, so the rules are checked over 60 rounds instead of
    // against one fixed sequence. From the centre, frame 0, the lens has to move out to one of 1
    // to 4.
    for (int run = 0; run < 60; ++run) {
        const int next = game().tray().nextScanFrame(0);
        ASSERT_GE(next, 1);
        ASSERT_LE(next, 4);
        fromCentre.insert(next);
        for (int from = 1; from <= 4; ++from) {
            const int n = game().tray().nextScanFrame(from);
            ASSERT_GE(n, 0);
            ASSERT_LE(n, 4);
            // The formula gives the opposite frame: from 1 it is 2 % 4 + 1 = 3, and from 4 it is 5
            // % 4 + 1 = 2. Going back to the centre is allowed.
            ASSERT_NE(n, (from + 1) % 4 + 1) << from;  // 1<->3, 2<->4
        }
        // Without the pause, many rounds could fall on the same clock value and repeat one pick,
        // and the check for more than one frame below could fail.
        QTest::qWait(1);  // the lens is seeded from the clock
    }
    EXPECT_GT(fromCentre.size(), 1u);
    // Frames in range must not raise a message. This also makes sure that the single text found at
    // the end comes from the call with 5.
    EXPECT_TRUE(m_prompt->shown.empty());

    // One past the last frame is reported to the user and answered with 0, so the caller still
    // gets a frame that can be drawn.
    EXPECT_EQ(game().tray().nextScanFrame(5), 0);
    EXPECT_EQ(m_prompt->texts(), QStringList{"Error animating Search Icon. Index out of range. Index = 5"});
}

}  // namespace
}  // namespace kestrin::window::testing
