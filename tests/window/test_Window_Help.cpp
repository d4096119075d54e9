// Context help through real pointer movement over the windows, dragging the window by its bar,
// and choosing the game file in the save dialog.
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
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

using namespace kestrin::window;
using namespace kestrin::window::testing;

namespace {

class Help : public DesktopFixture {
protected:
    void SetUp() override
    {
        DesktopFixture::SetUp();
        // Help on, Mail with automatic sending and scanning: every control of the table enabled.
        StoreView::put("HelpText", number(-1), hivekeep::REG_DWORD);
        StoreView::put("AutoMail", number(-1), hivekeep::REG_DWORD);
        StoreView::put("Scan", number(1), hivekeep::REG_DWORD);
        GameWindow& g = start();
        g.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&g));
    }
    HelpBalloon& help() { return static_cast<HelpBalloon&>(*game().flows().help->existingBalloon()); }
    void openPane()
    {
        game().controls().actions.options->trigger();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane()));
    }
    /// The pointer moves onto `w`: at its centre, or for a frame, at a spot none of its
    /// buttons covers.
    void pointAt(QWidget* w)
    {
        QPoint at = w->rect().center();
        if (qobject_cast<QGroupBox*>(w)) {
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
    const MainControls& c = g.controls();
    const std::pair<QWidget*, int> table[] = {
        {pane().controls().helpFrame, 0},
        {pane().controls().helpSwitchButtons[0], 0},
        {pane().controls().helpSwitchButtons[1], 0},
        {c.optionsButton, 10},
        {c.filePath, 11},
        {c.exitButton, 12},
        {c.newButton, 13},
        {c.loadButton, 14},
        {c.dragBar, 15},
        {pane().controls().sendFrame, 20},
        {pane().controls().sendModeButtons[0], 21},
        {pane().controls().sendModeButtons[1], 22},
        {pane().controls().addressCaption, 23},
        {pane().controls().opponentAddressEdit, 23},
        {pane().controls().scanBox, 24},
        {pane().controls().sleepBox, 25},
        {pane().controls().autoPopUpBox, 26},
        {pane().controls().gameStyleFrame, 30},
        {pane().controls().gameStyleButtons[0], 31},
        {pane().controls().gameStyleButtons[1], 32},
        {pane().controls().gameStyleButtons[2], 33},
    };
    for (const auto& [control, code] : table) {
        SCOPED_TRACE(control->objectName().toStdString());
        ASSERT_TRUE(control->isEnabled());
        g.flows().help->putAway();
        pointAt(control);
        EXPECT_EQ(g.flows().help->lastCode(), code);
        EXPECT_EQ(help().textLabel()->text(), g.flows().help->texts()[static_cast<size_t>(code)]);
        EXPECT_TRUE(help().isVisible());
    }
    // Controls without a code leave the balloon as it is.
    for (QWidget* quiet :
         {static_cast<QWidget*>(g.controls().browseButton), static_cast<QWidget*>(g.controls().yourMessage),
          static_cast<QWidget*>(pane().controls().mailingFrame)}) {
        pointAt(quiet);
        EXPECT_EQ(g.flows().help->lastCode(), 33) << quiet->objectName().toStdString();
    }
}

TEST_F(Help, MovesBetweenItemsOfOneCodeShowNothingNew)
{
    openPane();
    const QString sentinel = QStringLiteral("(unchanged)");
    struct Step {
        QWidget* from;
        QWidget* to;
        int code;       // what is shown after the move
        bool refilled;  // whether the move filled the balloon again
    };
    const Step steps[] = {
        {pane().controls().helpSwitchButtons[0], pane().controls().helpSwitchButtons[1], 0, false},
        {pane().controls().sendModeButtons[0], pane().controls().sendModeButtons[1], 22, true},
        {pane().controls().addressCaption, pane().controls().opponentAddressEdit, 23, false},
        {pane().controls().sendFrame, pane().controls().sendModeButtons[0], 21, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.to->objectName().toStdString());
        pointAt(s.from);
        help().textLabel()->setText(sentinel);
        pointAt(s.to);
        EXPECT_EQ(game().flows().help->lastCode(), s.code);
        EXPECT_EQ(help().textLabel()->text(),
                  s.refilled ? game().flows().help->texts()[static_cast<size_t>(s.code)] : sentinel);
    }
}

TEST_F(Help, OffShowsNothingAndDisabledControlsAreSilent)
{
    openPane();
    pointAt(game().controls().newButton);
    ASSERT_EQ(game().flows().help->lastCode(), 13);

    // Clicking a help switch puts the balloon away; with "Off" nothing shows again.
    QTest::mouseClick(pane().controls().helpSwitchButtons[1], Qt::LeftButton);
    EXPECT_FALSE(help().isVisible());
    EXPECT_FALSE(game().controls().helpStrip->isVisible());
    pointAt(game().controls().exitButton);
    EXPECT_EQ(game().flows().help->lastCode(), 13);
    EXPECT_FALSE(help().isVisible());

    // Back "On": only a code other than the last one shows.
    QTest::mouseClick(pane().controls().helpSwitchButtons[0], Qt::LeftButton);
    EXPECT_FALSE(help().isVisible());
    pointAt(game().controls().newButton);
    EXPECT_FALSE(help().isVisible());
    pointAt(game().controls().exitButton);
    EXPECT_TRUE(help().isVisible());
    EXPECT_EQ(game().flows().help->lastCode(), 12);

    pane().controls().scanBox->setChecked(false);  // disables Sleep and Auto Pop-up
    pointAt(pane().controls().sleepBox);
    EXPECT_EQ(game().flows().help->lastCode(), 12);
}

TEST_F(Help, ABoardCellPutsTheHelpAwaySoTheSameButtonShowsAgain)
{
    game().flows().newGames->boardReset();  // a game on the board: its cells take the pointer
    pointAt(game().controls().newButton);
    ASSERT_EQ(game().flows().help->lastCode(), 13);
    QTest::mouseMove(game().controls().board, boardGeometry::cell(kestrin::game::cellAt(55)).center());
    QCoreApplication::processEvents();
    EXPECT_TRUE(game().flows().help->lastCode() == -1);
    EXPECT_FALSE(help().isVisible());
    pointAt(game().controls().newButton);
    EXPECT_EQ(game().flows().help->lastCode(), 13);
    EXPECT_TRUE(help().isVisible());
}

TEST_F(Help, TheDragBarShowsHelpAndDragsTheWindowWithTheButtonHeld)
{
    GameWindow& g = game();
    const QPoint start = g.pos();
    pointAt(g.controls().dragBar);
    EXPECT_EQ(g.flows().help->lastCode(), 15);
    EXPECT_EQ(g.pos(), start);

    openPane();
    pane().controls().opponentAddressEdit->setText(QStringLiteral("carl@example.test"));
    const QPoint grip = g.controls().dragBar->rect().center();
    QTest::mousePress(g.controls().dragBar, Qt::LeftButton, {}, grip);
    QTest::mouseMove(g.controls().dragBar, grip + QPoint(40, 25));
    QCoreApplication::processEvents();
    QTest::mouseRelease(g.controls().dragBar, Qt::LeftButton, {}, grip + QPoint(40, 25));
    EXPECT_EQ(g.pos(), start + QPoint(40, 25));
    EXPECT_FALSE(help().isVisible());
    EXPECT_FALSE(g.controls().helpStrip->isVisible());
    // The pane was closed first, which wrote its settings.
    EXPECT_FALSE(pane().isOpen());
    EXPECT_TRUE(pane().isHidden());
    EXPECT_EQ(StoreView::get("LastOpponentEMail"), text("carl@example.test"));
}

// The save dialog, answered by a player: `answer` gets the open dialog.
class Browse : public Help {
protected:
    QFileDialog* browse(const std::function<void(QFileDialog&)>& answer)
    {
        QFileDialog* seen = nullptr;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            seen = dialog;
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Kestrin' - Browse for Save file"));
            EXPECT_EQ(dialog->nameFilters(), QStringList(QStringLiteral("*.kgm")));
            EXPECT_EQ(dialog->defaultSuffix(), QStringLiteral("kgm"));
            EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
            EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir::current().canonicalPath());
            answer(*dialog);
            if (dialog->isVisible())
                dialog->reject();
        });
        QTest::mouseClick(game().controls().browseButton, Qt::LeftButton);
        return seen;
    }
};

TEST_F(Browse, TheChosenFileBecomesThePathAndItsToolTip)
{
    QDir::setCurrent(m_dir.path());
    const QString before = game().controls().filePath->text();
    struct Case {
        const char* what;
        QString typed;  // empty: cancel
        QString expected;
    };
    const QString here = QDir::current().canonicalPath();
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
            static_cast<QDialog&>(d).accept();
        }));
        EXPECT_EQ(QFileInfo(game().controls().filePath->text()).absoluteFilePath(),
                  QFileInfo(c.expected).absoluteFilePath());
        EXPECT_EQ(game().controls().filePath->toolTip(), game().controls().filePath->text());
    }
    EXPECT_FALSE(QFileInfo::exists(here + QStringLiteral("/match.kgm"))) << "the dialog only names the file";
}

}  // namespace
