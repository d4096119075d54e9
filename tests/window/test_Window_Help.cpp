// Context help through real pointer movement over the windows, dragging the window by its bar,
// and choosing the game file in the save dialog.
#include "Controls.h"
#include "DesktopFixture.h"

#include "window/help/ContextHelp.h"
#include "window/help/HelpBalloon.h"
#include "window/board/BoardView.h"
#include "window/board/NewGames.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

using namespace kestrin::window;
using namespace kestrin::window::testing;

namespace {

// Moves the pointer over the controls of the running windows and checks which help text the
// balloon then shows. SetUp() stores the settings and starts the game window, openPane() brings up
// the options pane, and pointAt() makes one move whose result is read through contextHelp() and
// help(). The last code shown carries over from move to move, so the order of moves within a test
// matters. Browse builds on the same start and answers the save dialog from inside its modal loop.
class Help : public DesktopFixture {
protected:
    void SetUp() override
    {
        DesktopFixture::SetUp();
        // Help on, Mail with automatic sending and scanning: every control of the table enabled.
        StoreView::put("HelpText", number(-1), hivekeep::REG_DWORD);
        StoreView::put("AutoMail", number(-1), hivekeep::REG_DWORD);
        StoreView::put("Scan", number(1), hivekeep::REG_DWORD);
        // Started only once the store is filled, so that the window comes up with help on and the
        // Mail controls enabled.
        GameWindow& g = start();
        g.activateWindow();
        // A fatal failure in SetUp() keeps the test body from running, so no test points at a
        // window that is not active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&g));
    }
    // Needs a balloon that exists already, as the pointer is dereferenced unchecked; the tests
    // point at a control before their first call.
    HelpBalloon& help() { return static_cast<HelpBalloon&>(*game().contextHelp().existingBalloon()); }
    void openPane()
    {
        control<QAction>(game(), "actOptions").trigger();
        // A failed assertion leaves only this helper, is recorded, and lets the calling test go
        // on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane()));
    }
    /// The pointer moves onto `w`: at its centre, or for a frame, at a spot none of its
    /// buttons covers.
    void pointAt(QWidget* w)
    {
        QPoint at = w->rect().center();
        if (qobject_cast<QGroupBox*>(w)) {
            // Just inside the bottom right corner: in a frame 200 wide and 100 high this is (196,
            // 97). If a child lay there, its help would be tested in place of the frame's, so the
            // check below gives up before the move.
            at = QPoint(w->width() - 4, w->height() - 3);
            ASSERT_EQ(w->childAt(at), nullptr);
        }
        QTest::mouseMove(w, at);
        QCoreApplication::processEvents();
    }
};

TEST_F(Help, EveryControlShowsItsOwnText)
{
    openPane();
    GameWindow& g = game();
    struct Case {
        QWidget* window;
        const char* name;
        int code;
    };
    // The code is also the index of the text in texts(). The last row matters: its 33 is what the
    // quiet controls below must leave in place.
    const Case table[] = {
        {&pane(), "Frame1", 0},      {&pane(), "OptSet2(0)", 0},  {&pane(), "OptSet2(1)", 0},
        {&g, "Btn_Options", 10},     {&g, "Txt_FilePath", 11},    {&g, "Btn_Exit", 12},
        {&g, "Btn_New", 13},         {&g, "Btn_LoadGame", 14},    {&g, "pctMove", 15},
        {&pane(), "Frame2", 20},     {&pane(), "OptSet1(0)", 21}, {&pane(), "OptSet1(1)", 22},
        {&pane(), "Label3", 23},     {&pane(), "Txt_Email", 23},  {&pane(), "Chk_Scan", 24},
        {&pane(), "Chk_Slp", 25},    {&pane(), "Chk_APop", 26},   {&pane(), "fraGame", 30},
        {&pane(), "OptSet4(0)", 31}, {&pane(), "OptSet4(1)", 32}, {&pane(), "OptSet4(2)", 33},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        QWidget& pointed = control<QWidget>(*c.window, c.name);
        ASSERT_TRUE(pointed.isEnabled());
        // Neighbouring rows can share a code, as Label3 and Txt_Email share 23, and a move between
        // such items shows nothing new. Without putting the balloon away first, the second of them
        // would be checked against the balloon of the first.
        g.contextHelp().putAway();
        pointAt(&pointed);
        EXPECT_EQ(g.contextHelp().lastCode(), c.code);
        EXPECT_EQ(help().textLabel()->text(), g.contextHelp().texts()[static_cast<size_t>(c.code)]);
        EXPECT_TRUE(help().isVisible());
    }
    // Controls without a code leave the balloon as it is.
    for (QWidget* quiet :
         {&control<QWidget>(g, "btnBrowse"), &control<QWidget>(g, "Txt_You"), &control<QWidget>(pane(), "Frame3")}) {
        pointAt(quiet);
        EXPECT_EQ(g.contextHelp().lastCode(), 33) << quiet->objectName().toStdString();
    }
}

TEST_F(Help, MovesBetweenItemsOfOneCodeShowNothingNew)
{
    openPane();
    // Written into the balloon between the two moves of a step. Filling the balloon overwrites it,
    // so finding it afterwards proves that the second move filled nothing, which the code alone
    // cannot show when both items have the same one.
    const QString sentinel = QStringLiteral("(unchanged)");
    struct Step {
        QWidget* from;
        QWidget* to;
        int code;       // what is shown after the move
        bool refilled;  // whether the move filled the balloon again
    };
    const Step steps[] = {
        {&control<QRadioButton>(pane(), "OptSet2(0)"), &control<QRadioButton>(pane(), "OptSet2(1)"), 0, false},
        {&control<QRadioButton>(pane(), "OptSet1(0)"), &control<QRadioButton>(pane(), "OptSet1(1)"), 22, true},
        {&control<QLabel>(pane(), "Label3"), &control<QLineEdit>(pane(), "Txt_Email"), 23, false},
        {&control<QGroupBox>(pane(), "Frame2"), &control<QRadioButton>(pane(), "OptSet1(0)"), 21, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.to->objectName().toStdString());
        pointAt(s.from);
        help().textLabel()->setText(sentinel);
        pointAt(s.to);
        EXPECT_EQ(game().contextHelp().lastCode(), s.code);
        // From OptSet1(0) to OptSet1(1) the code goes from 21 to 22 and the text is that of 22;
        // from Label3 to Txt_Email it stays 23 and the sentinel survives.
        EXPECT_EQ(help().textLabel()->text(),
                  s.refilled ? game().contextHelp().texts()[static_cast<size_t>(s.code)] : sentinel);
    }
}

TEST_F(Help, OffShowsNothingAndDisabledControlsAreSilent)
{
    openPane();
    pointAt(&control<QPushButton>(game(), "Btn_New"));
    ASSERT_EQ(game().contextHelp().lastCode(), 13);

    // Clicking a help switch puts the balloon away; with "Off" nothing shows again.
    QTest::mouseClick(&control<QRadioButton>(pane(), "OptSet2(1)"), Qt::LeftButton);
    EXPECT_FALSE(help().isVisible());
    EXPECT_FALSE(control<QLabel>(game(), "Pic_Hlp").isVisible());
    pointAt(&control<QPushButton>(game(), "Btn_Exit"));
    // Btn_Exit has code 12, so a last code still at 13 shows that the move was ignored and not
    // merely kept from view.
    EXPECT_EQ(game().contextHelp().lastCode(), 13);
    EXPECT_FALSE(help().isVisible());

    // Back "On": only a code other than the last one shows.
    QTest::mouseClick(&control<QRadioButton>(pane(), "OptSet2(0)"), Qt::LeftButton);
    EXPECT_FALSE(help().isVisible());
    // Switching help off and on hid the balloon but kept 13 as the last code, so Btn_New, which
    // has that code, stays silent and Btn_Exit with 12 shows.
    pointAt(&control<QPushButton>(game(), "Btn_New"));
    EXPECT_FALSE(help().isVisible());
    pointAt(&control<QPushButton>(game(), "Btn_Exit"));
    EXPECT_TRUE(help().isVisible());
    EXPECT_EQ(game().contextHelp().lastCode(), 12);

    control<QCheckBox>(pane(), "Chk_Scan").setChecked(false);  // disables Sleep and Auto Pop-up
    pointAt(&control<QCheckBox>(pane(), "Chk_Slp"));
    // Chk_Slp would give 25 if it were enabled; the 12 of Btn_Exit remains.
    EXPECT_EQ(game().contextHelp().lastCode(), 12);
}

TEST_F(Help, ABoardCellPutsTheHelpAwaySoTheSameButtonShowsAgain)
{
    game().session().startSinglePlayerGame();  // a game on the board: its cells take the pointer
    pointAt(&control<QPushButton>(game(), "Btn_New"));
    ASSERT_EQ(game().contextHelp().lastCode(), 13);
    QTest::mouseMove(&control<BoardView>(game(), "Board"), boardGeometry::cell(kestrin::game::cellAt(55)).center());
    QCoreApplication::processEvents();
    // Unlike the help switch, a board cell also forgets the last code: with -1 in its place, the
    // 13 of Btn_New counts as new again.
    EXPECT_TRUE(game().contextHelp().lastCode() == -1);
    EXPECT_FALSE(help().isVisible());
    pointAt(&control<QPushButton>(game(), "Btn_New"));
    EXPECT_EQ(game().contextHelp().lastCode(), 13);
    EXPECT_TRUE(help().isVisible());
}

TEST_F(Help, TheDragBarShowsHelpAndDragsTheWindowWithTheButtonHeld)
{
    GameWindow& g = game();
    const QPoint start = g.pos();
    pointAt(&control<QLabel>(g, "pctMove"));
    EXPECT_EQ(g.contextHelp().lastCode(), 15);
    // Pointing without a button held shows the help but leaves the window where it was.
    EXPECT_EQ(g.pos(), start);

    openPane();
    // Set in the field only; finding it in the store at the end shows that the drag closed the
    // pane in the way that saves.
    control<QLineEdit>(pane(), "Txt_Email").setText(QStringLiteral("carl@example.test"));
    const QPoint grip = control<QLabel>(g, "pctMove").rect().center();
    QTest::mousePress(&control<QLabel>(g, "pctMove"), Qt::LeftButton, {}, grip);
    QTest::mouseMove(&control<QLabel>(g, "pctMove"), grip + QPoint(40, 25));
    QCoreApplication::processEvents();
    QTest::mouseRelease(&control<QLabel>(g, "pctMove"), Qt::LeftButton, {}, grip + QPoint(40, 25));
    // The window follows the pointer by the same distance, 40 to the right and 25 down from where
    // it stood.
    EXPECT_EQ(g.pos(), start + QPoint(40, 25));
    EXPECT_FALSE(help().isVisible());
    EXPECT_FALSE(control<QLabel>(g, "Pic_Hlp").isVisible());
    // The pane was closed first, which wrote its settings.
    EXPECT_FALSE(pane().isOpen());
    EXPECT_TRUE(pane().isHidden());
    EXPECT_EQ(StoreView::get("LastOpponentEMail"), text("carl@example.test"));
}

// The save dialog, answered by a player: `answer` gets the open dialog.
class Browse : public Help {
protected:
    // Clicks the browse button and lets `answer` act on the dialog. The result is null if no file
    // dialog was the active modal window; the caller uses it only to tell that one was seen.
    QFileDialog* browse(const std::function<void(QFileDialog&)>& answer)
    {
        QFileDialog* seen = nullptr;
        // Queued before the click, because the click does not return while the modal dialog is
        // open; the timer fires inside the dialog's own event loop.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            seen = dialog;
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Kestrin' - Browse for Save file"));
            EXPECT_EQ(dialog->nameFilters(), QStringList(QStringLiteral("*.kgm")));
            EXPECT_EQ(dialog->defaultSuffix(), QStringLiteral("kgm"));
            EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
            // Canonical on both sides, so that a temporary folder reached through a symbolic link
            // still compares equal.
            EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir::current().canonicalPath());
            answer(*dialog);
            // A dialog left open would keep the click from returning. An answer that does nothing
            // is therefore a cancel.
            if (dialog->isVisible())
                dialog->reject();
        });
        QTest::mouseClick(&control<QPushButton>(game(), "btnBrowse"), Qt::LeftButton);
        return seen;
    }
};

TEST_F(Browse, TheChosenFileBecomesThePathAndItsToolTip)
{
    QDir::setCurrent(m_dir.path());
    const QString before = control<QLineEdit>(game(), "Txt_FilePath").text();
    struct Case {
        const char* what;
        QString typed;  // empty: cancel
        QString expected;
    };
    const QString here = QDir::current().canonicalPath();
    // The path carries over from case to case, so the two that expect it unchanged come before
    // those that change it. The bare name "match" gets its folder from the current one and its
    // ending from the default suffix.
    const Case cases[] = {
        {"cancelled", QString(), before},
        {"the pattern itself", QStringLiteral("*.kgm"), before},
        {"a name without its ending", QStringLiteral("match"), here + QStringLiteral("/match.kgm")},
        {"a full path", m_dir.filePath(QStringLiteral("other.kgm")), m_dir.filePath(QStringLiteral("other.kgm"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(browse([&](QFileDialog& d) {
            if (c.typed.isEmpty())
                return;
            d.selectFile(c.typed);
            // accept() is protected in QFileDialog but public in QDialog; being virtual, the call
            // through the base still runs the file dialog's own.
            static_cast<QDialog&>(d).accept();
        }));
        EXPECT_EQ(QFileInfo(control<QLineEdit>(game(), "Txt_FilePath").text()).absoluteFilePath(),
                  QFileInfo(c.expected).absoluteFilePath());
        EXPECT_EQ(control<QLineEdit>(game(), "Txt_FilePath").toolTip(),
                  control<QLineEdit>(game(), "Txt_FilePath").text());
    }
    EXPECT_FALSE(QFileInfo::exists(here + QStringLiteral("/match.kgm"))) << "the dialog only names the file";
}

}  // namespace
