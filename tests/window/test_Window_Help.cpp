// Context help through real pointer movement over the windows, dragging the window by its bar,
// and choosing the game file in the save dialog.
#include "DesktopFixture.h"

#include "window/help/ContextHelp.h"
#include "window/help/HelpForm.h"
#include "window/board/BoardView.h"
#include "window/board/NewGames.h"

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
        TheGame& g = start();
        g.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&g));
    }
    HelpForm& help() { return static_cast<HelpForm&>(*game().helpForm()); }
    void openPane()
    {
        game().press(game().Btn_Options());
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
    TheGame& g = game();
    const std::pair<QWidget*, int> table[] = {
        {pane().helpFrame(), 0},      {pane().helpSwitchButton(0), 0},      {pane().helpSwitchButton(1), 0},
        {g.Btn_Options(), 10},     {g.Txt_FilePath(), 11},      {g.Btn_Exit(), 12},
        {g.Btn_New(), 13},         {g.Btn_LoadGame(), 14},      {g.pctMove(), 15},
        {pane().sendFrame(), 20},     {pane().sendModeButton(0), 21},     {pane().sendModeButton(1), 22},
        {pane().addressCaption(), 23},     {pane().opponentAddressEdit(), 23},    {pane().scanBox(), 24},
        {pane().sleepBox(), 25},    {pane().autoPopUpBox(), 26},     {pane().gameStyleFrame(), 30},
        {pane().gameStyleButton(0), 31},   {pane().gameStyleButton(1), 32},     {pane().gameStyleButton(2), 33},
    };
    for (const auto& [control, code] : table) {
        SCOPED_TRACE(control->objectName().toStdString());
        ASSERT_TRUE(control->isEnabled());
        g.setLastHelpCode(QString());
        help().hide();
        pointAt(control);
        EXPECT_EQ(g.LastHelpCode(), QString::number(code));
        EXPECT_EQ(help().textLabel()->text(), g.HelpTexts[static_cast<size_t>(code)]);
        EXPECT_TRUE(help().isVisible());
    }
    // Controls without a code leave the balloon as it is.
    for (QWidget* quiet : {static_cast<QWidget*>(g.btnBrowse()), static_cast<QWidget*>(g.Txt_You()),
                           static_cast<QWidget*>(pane().mailingFrame())}) {
        pointAt(quiet);
        EXPECT_EQ(g.LastHelpCode(), QStringLiteral("33")) << quiet->objectName().toStdString();
    }
}

TEST_F(Help, MovesBetweenItemsOfOneCodeShowNothingNew)
{
    openPane();
    const QString sentinel = QStringLiteral("(unchanged)");
    struct Step {
        QWidget* from;
        QWidget* to;
        int code;        // what is shown after the move
        bool refilled;   // whether the move filled the balloon again
    };
    const Step steps[] = {
        {pane().helpSwitchButton(0), pane().helpSwitchButton(1), 0, false},
        {pane().sendModeButton(0), pane().sendModeButton(1), 22, true},
        {pane().addressCaption(), pane().opponentAddressEdit(), 23, false},
        {pane().sendFrame(), pane().sendModeButton(0), 21, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.to->objectName().toStdString());
        pointAt(s.from);
        help().textLabel()->setText(sentinel);
        pointAt(s.to);
        EXPECT_EQ(game().LastHelpCode(), QString::number(s.code));
        EXPECT_EQ(help().textLabel()->text(), s.refilled ? game().HelpTexts[static_cast<size_t>(s.code)] : sentinel);
    }
}

TEST_F(Help, OffShowsNothingAndDisabledControlsAreSilent)
{
    openPane();
    pointAt(game().Btn_New());
    ASSERT_EQ(game().LastHelpCode(), QStringLiteral("13"));

    // Clicking a help switch puts the balloon away; with "Off" nothing shows again.
    QTest::mouseClick(pane().helpSwitchButton(1), Qt::LeftButton);
    EXPECT_FALSE(help().isVisible());
    EXPECT_FALSE(game().Pic_Hlp()->isVisible());
    pointAt(game().Btn_Exit());
    EXPECT_EQ(game().LastHelpCode(), QStringLiteral("13"));
    EXPECT_FALSE(help().isVisible());

    // Back "On": only a code other than the last one shows.
    QTest::mouseClick(pane().helpSwitchButton(0), Qt::LeftButton);
    EXPECT_FALSE(help().isVisible());
    pointAt(game().Btn_New());
    EXPECT_FALSE(help().isVisible());
    pointAt(game().Btn_Exit());
    EXPECT_TRUE(help().isVisible());
    EXPECT_EQ(game().LastHelpCode(), QStringLiteral("12"));

    pane().scanBox()->setChecked(false);   // disables Sleep and Auto Pop-up
    pointAt(pane().sleepBox());
    EXPECT_EQ(game().LastHelpCode(), QStringLiteral("12"));
}

TEST_F(Help, ABoardCellPutsTheHelpAwaySoTheSameButtonShowsAgain)
{
    boardReset(game());   // a game on the board: its cells take the pointer
    pointAt(game().Btn_New());
    ASSERT_EQ(game().LastHelpCode(), QStringLiteral("13"));
    QTest::mouseMove(game().board(), boardGeometry::cell(55).center());
    QCoreApplication::processEvents();
    EXPECT_TRUE(game().LastHelpCode().isEmpty());
    EXPECT_FALSE(help().isVisible());
    pointAt(game().Btn_New());
    EXPECT_EQ(game().LastHelpCode(), QStringLiteral("13"));
    EXPECT_TRUE(help().isVisible());
}

TEST_F(Help, TheDragBarShowsHelpAndDragsTheWindowWithTheButtonHeld)
{
    TheGame& g = game();
    const QPoint start = g.pos();
    pointAt(g.pctMove());
    EXPECT_EQ(g.LastHelpCode(), QStringLiteral("15"));
    EXPECT_EQ(g.pos(), start);

    openPane();
    pane().opponentAddressEdit()->setText(QStringLiteral("carl@example.test"));
    const QPoint grip = g.pctMove()->rect().center();
    QTest::mousePress(g.pctMove(), Qt::LeftButton, {}, grip);
    QTest::mouseMove(g.pctMove(), grip + QPoint(40, 25));
    QCoreApplication::processEvents();
    QTest::mouseRelease(g.pctMove(), Qt::LeftButton, {}, grip + QPoint(40, 25));
    EXPECT_EQ(g.pos(), start + QPoint(40, 25));
    EXPECT_FALSE(help().isVisible());
    EXPECT_FALSE(g.Pic_Hlp()->isVisible());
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
        QTest::mouseClick(game().btnBrowse(), Qt::LeftButton);
        return seen;
    }
};

TEST_F(Browse, TheChosenFileBecomesThePathAndItsToolTip)
{
    QDir::setCurrent(m_dir.path());
    const QString before = game().Txt_FilePath()->text();
    struct Case {
        const char* what;
        QString typed;     // empty: cancel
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
        EXPECT_EQ(QFileInfo(game().Txt_FilePath()->text()).absoluteFilePath(), QFileInfo(c.expected).absoluteFilePath());
        EXPECT_EQ(game().Txt_FilePath()->toolTip(), game().Txt_FilePath()->text());
    }
    EXPECT_FALSE(QFileInfo::exists(here + QStringLiteral("/match.kgm"))) << "the dialog only names the file";
}

}  // namespace
