// The keyboard through the real windows on the offscreen platform: the board's cursor keys and
// Enter, the window's shortcuts, Escape on the pane, Enter and Escape in the dialogs, and Tab
// in reading order.

#include "Controls.h"
#include "WindowFixture.h"
#include "window/dialogs/InvitationDialog.h"
#include "window/dialogs/LocalGameDialog.h"
#include "window/dialogs/MailGameDialog.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QToolButton>

namespace kestrin::window::testing {
namespace {

// Sends real key events to the board, the main window, the options pane and the dialogs, and
// checks what they change. Tests that need a game write a file and load it through startLocal();
// the others work on the window as it starts. Results are read from the ring's cell, the game
// model, the saved file or signal spies. Windows are activated before shortcuts are sent, since Qt
// gives a shortcut only to the active window.
class Keyboard : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        // The first activation's welcome shows from the event loop, and this platform makes
        // every window shown active for a moment: the keys are tested without it.
        model().setHelpSwitch(settings::HelpSwitch::Off);
    }
    BoardView& board() { return control<BoardView>(game(), "Board"); }
    void startLocal()
    {
        // A game at turn 1 with Ann, the first player, to move.
        write(fileOf(1, 1, "Ann", "Bob", 1));
        load();
        // The ring stands for a board that takes moves; without it the key tests would have
        // nothing to steer.
        ASSERT_TRUE(board().markerShown());
    }
    void activate(QWidget& w)
    {
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }
    // The controls Tab visits from `first`, in order, until it comes back.
    static QStringList tabRound(QWidget* first)
    {
        QStringList names;
        QWidget* w = first;
        // The focus chain also holds widgets that Tab skips, so each is tested for Tab focus, for
        // being enabled and for belonging to the same window. The first widget is read before the
        // comparison, so it heads the list. The bound of 100 names ends the walk if the chain
        // never leads back to it.
        do {
            if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->window() == first->window())
                names << w->objectName();
            w = w->nextInFocusChain();
        } while (w != first && names.size() < 100);
        return names;
    }
};

// Cells count from 0 to 99, row by row with ten to a row, so 47 is row 5, column 8. Equal `from`
// and `to` mean that the key has no effect there.
struct CursorCase {
    int from;
    Qt::Key key;
    int to;
};

TEST_F(Keyboard, CursorKeysMoveTheRingAndStopAtTheEdges)
{
    startLocal();
    // From 47, Up takes away 10 and Left 1; Home and End go to 40 and 49 in the row, Page Up and
    // Page Down to 7 and 97 in the column. At the edge nothing wraps: Right on 9 stays on 9 and
    // does not go to 10.
    const CursorCase cases[] = {
        {0, Qt::Key_Right, 1},  {0, Qt::Key_Left, 0},       {9, Qt::Key_Right, 9},   {5, Qt::Key_Up, 5},
        {5, Qt::Key_Down, 15},  {95, Qt::Key_Down, 95},     {47, Qt::Key_Up, 37},    {47, Qt::Key_Left, 46},
        {47, Qt::Key_Home, 40}, {47, Qt::Key_End, 49},      {47, Qt::Key_PageUp, 7}, {47, Qt::Key_PageDown, 97},
        {40, Qt::Key_Home, 40}, {99, Qt::Key_PageDown, 99},
    };
    QSignalSpy moved(&board(), &BoardView::markerMoved);
    for (const auto& c : cases) {
        board().moveMarker(game::cellAt(c.from));
        // Placing the ring may itself be reported, so the spy is emptied here and counts only what
        // the key does.
        moved.clear();
        QTest::keyClick(&board(), c.key);
        EXPECT_EQ(board().markerCell(), game::cellAt(c.to)) << c.from << " key " << c.key;
        // A key that cannot move the ring must not report a move either.
        EXPECT_EQ(moved.size(), c.from == c.to ? 0 : 1) << c.from << " key " << c.key;
    }
    // The ring crosses stones: the keys read every cell, stones included.
    click(12);
    board().moveMarker(game::cellAt(11));
    QTest::keyClick(&board(), Qt::Key_Right);
    EXPECT_EQ(board().markerCell(), game::cellAt(12));
}

TEST_F(Keyboard, EnterAndSpacePlayWhereTheRingStandsAsAClickDoes)
{
    startLocal();
    board().setFocus();
    // Red with Enter at row 3, column 4; Blue with Space one cell right.
    board().moveMarker(game::cellAt(20));
    // Three steps right from 20, the start of the third row, reach 23.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(&board(), Qt::Key_Right);
    QTest::keyClick(&board(), Qt::Key_Return);
    EXPECT_EQ(gameModel().stone(game::cellAt(23)), game::Stone::Red);
    // The move is waited for before the next key, so that Blue's stone is not asked for while
    // Red's is still being made.
    waitForMove(game().session());
    QTest::keyClick(&board(), Qt::Key_Right);
    QTest::keyClick(&board(), Qt::Key_Space);
    EXPECT_EQ(gameModel().stone(game::cellAt(24)), game::Stone::Blue);
    waitForMove(game().session());
    // Red and Blue have each moved once, so the file names player 1 again.
    EXPECT_EQ(read().currentPlayer, 1);
    // A stone that is not the last move takes no move, as a click there takes none.
    board().moveMarker(game::cellAt(23));
    // The Enter of the keypad has a key code of its own, apart from Return, and needs its own
    // check.
    QTest::keyClick(&board(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(gameModel().stone(game::cellAt(23)), game::Stone::Red);
    EXPECT_EQ(read().currentPlayer, 1);
    EXPECT_TRUE(m_prompt->shown.empty()) << m_prompt->texts().join('|').toStdString();
}

TEST_F(Keyboard, KeysDoNothingBeforeAGame)
{
    // No file is loaded here; the spy shows that the keys are not even passed on as a click on a
    // cell.
    QSignalSpy clicked(&board(), &BoardView::cellClicked);
    QTest::keyClick(&board(), Qt::Key_Return);
    QTest::keyClick(&board(), Qt::Key_Space);
    EXPECT_TRUE(clicked.isEmpty());
}

struct ShortcutCase {
    const char* name;
    QKeyCombination key;
    const char* action;
};

TEST_F(Keyboard, StandardShortcutsAskTheWindowsActions)
{
    const ShortcutCase cases[] = {
        {"New", Qt::CTRL | Qt::Key_N, "actNew"},
        {"Load", Qt::CTRL | Qt::Key_O, "actLoad"},
        {"Options", Qt::CTRL | Qt::Key_Comma, "actOptions"},
        {"Exit", Qt::CTRL | Qt::Key_Q, "actExit"},
    };
    for (const auto& c : cases) {
        QAction* action = &control<QAction>(game(), c.action);
        // The spy is connected before the window is cut off from the action. The disconnect names
        // the window as receiver, so the spy's own connection survives and still counts.
        QSignalSpy asked(action, &QAction::triggered);
        // Answers whatever the action asks: the key, not the flow, is under test here.
        QObject::disconnect(action, &QAction::triggered, &game(), nullptr);
        activate(game());
        QTest::keyClick(&game(), c.key.key(), c.key.keyboardModifiers());
        // Exactly one: a shortcut that two actions claimed would be ambiguous, and Qt would then
        // trigger neither.
        EXPECT_EQ(asked.size(), 1) << c.name << " in the main window";
        // Shown directly, because the row for Options has just cut its action off from the window.
        // The count runs on, so the same key here brings it to 2.
        game().options().show();
        activate(game().options());
        QTest::keyClick(&game().options(), c.key.key(), c.key.keyboardModifiers());
        EXPECT_EQ(asked.size(), 2) << c.name << " in the options pane";
        game().options().hide();
    }
    // F1 belongs to the rules alone.
    QStringList onF1;
    // Collects every action of the window that carries F1, so that a second one taking the key
    // would make the list longer and fail the comparison.
    for (QAction* a : game().actions())
        if (a->shortcuts().contains(QKeySequence(Qt::Key_F1)))
            onF1 << a->objectName();
    EXPECT_EQ(onF1, QStringList{QStringLiteral("actRules")});
}

TEST_F(Keyboard, EscapeClosesTheOptionsPaneAsTheOptionsButtonDoes)
{
    activate(game());
    QTest::keyClick(&game(), Qt::Key_Comma, Qt::ControlModifier);
    ASSERT_TRUE(options().isOpen());
    activate(options());
    // The focus sits on a control inside the pane, so Escape has to work from there and not only
    // on the pane itself.
    control<QCheckBox>(options(), "Chk_Scan").setFocus();
    QTest::keyClick(&options(), Qt::Key_Escape);
    EXPECT_FALSE(options().isOpen());
    EXPECT_FALSE(options().isVisible());
    EXPECT_FALSE(control<QLabel>(game(), "Pic_Opt").isVisible());
}

// One key pressed on one control, and whether the dialog should then start its game.
struct DialogKeyCase {
    const char* dialog;  // "LclNewGame" or "NewGame"
    const char* focus;   // the control that has the focus
    Qt::Key key;
    bool accepted;
};

TEST_F(Keyboard, EnterAcceptsAndEscapeCancelsTheNewGameDialogs)
{
    const DialogKeyCase cases[] = {
        {"LclNewGame", "Btn_OK", Qt::Key_Return, true},   {"LclNewGame", "Txt_P1", Qt::Key_Return, true},
        {"LclNewGame", "Txt_P2", Qt::Key_Enter, true},    {"LclNewGame", "Btn_Cancel", Qt::Key_Return, false},
        {"LclNewGame", "Txt_P1", Qt::Key_Escape, false},  {"LclNewGame", "Btn_OK", Qt::Key_Escape, false},
        {"NewGame", "Txt_P1Name", Qt::Key_Return, true},  {"NewGame", "Btn_OK", Qt::Key_Return, true},
        {"NewGame", "Btn_Cancel", Qt::Key_Return, false}, {"NewGame", "Txt_OppMail", Qt::Key_Escape, false},
    };
    for (const auto& c : cases) {
        const bool local = std::string(c.dialog) == "LclNewGame";
        QWidget* dialog =
            local ? static_cast<QWidget*>(&game().localGameDialog()) : static_cast<QWidget*>(&game().mailGameDialog());
        // Resets the style to one that neither dialog sets, so that only an accepted dialog can
        // bring the expected one. Without it, the cancelled row after three accepted LclNewGame
        // rows would still find Local and look accepted.
        game().model().newGame(game::GameStyle::SinglePlayer, "x", "y", QString());
        dialog->show();
        auto* focus = dialog->findChild<QWidget*>(QString::fromLatin1(c.focus));
        ASSERT_NE(focus, nullptr) << c.focus;
        focus->setFocus();
        QTest::keyClick(focus, c.key);
        const auto expected = local ? game::GameStyle::Local : game::GameStyle::Mail;
        // Checked both ways: an accepted row must have changed the style, a cancelled one must
        // have left it alone. The dialog closes in either case.
        EXPECT_EQ(gameModel().style() == expected, c.accepted) << c.dialog << " " << c.focus << " key " << c.key;
        EXPECT_FALSE(dialog->isVisible()) << c.dialog << " " << c.focus << " key " << c.key;
    }
    // A message of several lines keeps Enter for its new lines.
    auto& mail = game().mailGameDialog();
    game().model().newGame(game::GameStyle::SinglePlayer, "x", "y", QString());
    mail.show();
    mail.messageEdit()->setFocus();
    // Had Enter accepted the dialog, it would be closed and the style would be Mail.
    QTest::keyClick(mail.messageEdit(), Qt::Key_Return);
    EXPECT_TRUE(mail.isVisible());
    EXPECT_EQ(gameModel().style(), game::GameStyle::SinglePlayer);
    mail.hide();
}

TEST_F(Keyboard, TabFollowsTheReadingOrder)
{
    // The round starts at the widget passed in, so the expected list has to start with that widget
    // too.
    EXPECT_EQ(tabRound(&control<BoardView>(game(), "Board")),
              QStringList({"Board", "Btn_Options", "Btn_Exit", "Txt_FilePath", "btnBrowse", "Btn_LoadGame", "Btn_New",
                           "Txt_Opp", "Txt_You"}));
    control<QAction>(game(), "actOptions").trigger();
    // Every control enabled, as in a Mail game with automatic mail and the scan on.
    for (QWidget* w : options().findChildren<QWidget*>())
        w->setEnabled(true);
    EXPECT_EQ(
        tabRound(&control<QRadioButton>(options(), "OptSet2(0)")),
        QStringList({"OptSet2(0)", "OptSet2(1)", "Btn_Level", "OptSet4(0)", "OptSet4(1)", "OptSet4(2)",
                     "Btn_MailAccount", "OptSet1(0)", "OptSet1(1)", "Chk_Scan", "Chk_Slp", "Chk_APop", "Txt_Email"}));
    // The first name of each list is also where its round begins. tabRound() leaves out disabled
    // controls, so all are enabled before the walk.
    const std::pair<QWidget*, QStringList> dialogs[] = {
        {&game().localGameDialog(), {"Txt_P1", "Txt_P2", "Btn_OK", "Btn_Cancel"}},
        {&game().mailGameDialog(), {"Txt_P1Name", "Txt_OppMail", "Txt_OppMsg", "Btn_OK", "Btn_Cancel"}},
        {&game().invitationDialog(), {"Txt_P2Name", "Txt_OppMail", "Btn_OK", "Btn_Cancel"}},
    };
    for (const auto& [dialog, order] : dialogs) {
        for (QWidget* w : dialog->findChildren<QWidget*>())
            w->setEnabled(true);
        EXPECT_EQ(tabRound(dialog->findChild<QWidget*>(order.first())), order) << dialog->objectName().toStdString();
    }
}

}  // namespace
}  // namespace kestrin::window::testing
