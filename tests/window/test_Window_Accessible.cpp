// What a screen reader is given, read in process from Qt's accessibility interfaces of the real
// windows: names and descriptions of the controls, the board as a table of 100 named cells,
// and what it says of the last move and the win. (screen_reader.py reads the same through the
// real accessibility bus, where the changes are also announced.)

#include "Controls.h"
#include "WindowFixture.h"
#include "window/dialogs/InvitationDialog.h"
#include "window/dialogs/LocalGameDialog.h"
#include "window/dialogs/MailGameDialog.h"

#include <QAccessible>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <vector>

namespace kestrin::window::testing {
namespace {

// Reads Qt's accessibility interfaces of the widgets in this process, so no bus is involved. A
// test first brings the window to a state through the fixture (pane opened, game loaded, cells
// clicked), then asks the interfaces for names, descriptions, roles and states. The board's cells
// are its accessible children, numbered row by row from 0 to 99, while the texts a reader speaks
// count rows and columns from 1.
class Accessible : public WindowFixture {
protected:
    // An object without an interface gives a marker text instead of a null pointer, so a
    // comparison with the expected text fails readably.
    static QString text(QObject* o, QAccessible::Text t)
    {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(o);
        return iface ? iface->text(t) : QStringLiteral("<no interface>");
    }
    // The interface belongs to Qt's accessibility cache, so callers use the reference and never
    // delete it.
    QAccessibleInterface& board()
    {
        return *QAccessible::queryAccessibleInterface(&control<BoardView>(game(), "Board"));
    }
    // Puts a game on disk with turn 1 and player 1 to move, then loads it as the menu action does.
    // The marker shows that the board takes moves, which the clicks that follow depend on.
    void startLocal()
    {
        write(fileOf(1, 1, "Ann", "Bob", 1));
        load();
        ASSERT_TRUE(control<BoardView>(game(), "Board").markerShown());
    }
};

TEST_F(Accessible, EveryControlThatTakesTheKeysHasAName)
{
    // The pane makes its controls when it opens; without this the walk below would miss them.
    openPane();
    std::vector<QWidget*> windows = {&game(), &options(), &game().localGameDialog(), &game().mailGameDialog(),
                                     &game().invitationDialog()};
    for (QWidget* window : windows) {
        for (QWidget* w : window->findChildren<QWidget*>()) {
            // The TabFocus bit is also part of StrongFocus and WheelFocus, so those controls are
            // checked too. findChildren descends into child windows, so comparing window() keeps
            // each control with the window it really belongs to.
            if ((w->focusPolicy() & Qt::TabFocus) && w->window() == window) {
                EXPECT_FALSE(text(w, QAccessible::Name).trimmed().isEmpty())
                    << window->objectName().toStdString() << "/" << w->objectName().toStdString();
            }
        }
    }
}

TEST_F(Accessible, ControlsAreNamedAsThePlayerKnowsThem)
{
    openPane();
    const std::pair<QWidget*, const char*> names[] = {
        {&control<QPushButton>(game(), "Btn_New"), "New"},
        {&control<QPushButton>(game(), "Btn_Exit"), "Exit"},
        {&control<QLineEdit>(game(), "Txt_FilePath"), "Game file"},
        {&control<QPushButton>(game(), "btnBrowse"), "Browse for save file"},
        {&control<QLineEdit>(game(), "Txt_Opp"), "Opponent's message"},
        {&control<QLineEdit>(game(), "Txt_You"), "Your message"},
        {&control<BoardView>(game(), "Board"), "Board"},
        {&control<QLineEdit>(options(), "Txt_Email"), "Opponent Address:"},
        {&control<QToolButton>(options(), "Btn_MailAccount"), "Account..."},
        {game().localGameDialog().findChild<QWidget*>("Txt_P1"), "Player 1"},
        {game().mailGameDialog().findChild<QWidget*>("Txt_P1Name"), "Your Name:"},
        {game().mailGameDialog().findChild<QWidget*>("Txt_OppMail"), "Opponents E-Mail Address:"},
        {game().invitationDialog().findChild<QWidget*>("Txt_P2Name"), "Your Name:"},
    };
    for (const auto& [widget, name] : names) {
        // findChild gives null for a name it does not find, so the pointer is checked before its
        // object name is read.
        ASSERT_NE(widget, nullptr) << name;
        EXPECT_EQ(text(widget, QAccessible::Name), QString::fromUtf8(name)) << widget->objectName().toStdString();
    }
}

TEST_F(Accessible, TheContextHelpDescribesItsControls)
{
    const HelpTextTable texts = helpTextTable();
    openPane();  // the pane's are described as it makes them
    int described = 0;
    // The casts give both list elements one type, without which the braced list in the loop would
    // not compile.
    for (QWidget* window : {static_cast<QWidget*>(&game()), static_cast<QWidget*>(&options())})
        for (QWidget* w : window->findChildren<QWidget*>()) {
            // A negative code marks a widget without help text. Any other code is the index of its
            // text in the table.
            const int code = game().contextHelp().codeOf(w);
            if (code < 0)
                continue;
            EXPECT_EQ(text(w, QAccessible::Description), texts[static_cast<size_t>(code)])
                << w->objectName().toStdString();
            ++described;
        }
    // Guards against a loop that passes because it found hardly any widget with a help code.
    EXPECT_GE(described, 21);
    // Above, the expected texts come from the help table itself; this one is written out, so a
    // wrong table entry can show.
    EXPECT_EQ(text(&control<QPushButton>(game(), "Btn_New"), QAccessible::Description),
              "Press this button to start a new game.");
}

TEST_F(Accessible, TheBoardIsATableOfNamedCells)
{
    startLocal();
    QAccessibleInterface& b = board();
    EXPECT_EQ(b.role(), QAccessible::Table);
    ASSERT_EQ(b.childCount(), 100);
    auto* table = b.tableInterface();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rowCount(), 10);
    EXPECT_EQ(table->columnCount(), 10);
    // Red moves first: cell 24 is 24 / 10 = 2 and 24 % 10 = 4, spoken as row 3, column 5. Blue
    // then takes cell 0.
    click(24);
    click(0);
    const std::pair<int, const char*> cells[] = {
        {24, "row 3, column 5, red"},     {0, "row 1, column 1, blue"},    {1, "row 1, column 2, empty"},
        {99, "row 10, column 10, empty"}, {90, "row 10, column 1, empty"},
    };
    for (const auto& [index, name] : cells) {
        // Cell 90 is row 9, column 0, so a table with rows and columns swapped would answer "row
        // 1, column 10" and fail.
        QAccessibleInterface* cell = table->cellAt(index / 10, index % 10);
        ASSERT_NE(cell, nullptr) << index;
        EXPECT_EQ(cell->text(QAccessible::Name), name);
        // The same interface object must come back by row and column and by child number, not
        // merely an equal one.
        EXPECT_EQ(cell, b.child(index));
        EXPECT_EQ(b.indexOfChild(cell), index);
        EXPECT_EQ(cell->parent(), &b);
        EXPECT_EQ(cell->role(), QAccessible::Cell);
        EXPECT_EQ(cell->tableCellInterface()->rowIndex(), index / 10);
        EXPECT_EQ(cell->tableCellInterface()->columnIndex(), index % 10);
        // The cell is where the board shows it.
        EXPECT_EQ(b.childAt(cell->rect().center().x(), cell->rect().center().y()), cell);
    }
    EXPECT_EQ(b.text(QAccessible::Description), "Last move: row 1, column 1, blue");
}

TEST_F(Accessible, TheBoardTellsTheLastMoveAndTheWinLine)
{
    startLocal();
    EXPECT_EQ(board().text(QAccessible::Description), "");
    click(24);
    EXPECT_EQ(board().text(QAccessible::Description), "Last move: row 3, column 5, red");
    EXPECT_EQ(board().child(24)->text(QAccessible::Description), "last move");
    // Blue fills the second row while red plays the first: the fifth blue stone wins.
    for (int cell : {10, 0, 11, 1, 12, 2, 13, 3, 14})
        click(cell);
    // Red holds 24, so blue starts the loop and takes 10 to 14 while red gets only 0 to 3, one
    // short of five. The win is added after the last move, cell 14.
    EXPECT_EQ(board().text(QAccessible::Description),
              "Last move: row 2, column 5, blue. Five in a row from row 2, column 1 to row 2, column 5");
    // The "last move" description has left cell 24, as later stones were played.
    EXPECT_EQ(board().child(24)->text(QAccessible::Description), "");
}

TEST_F(Accessible, PressingACellPlaysThereAsAClickDoes)
{
    startLocal();
    QAccessibleInterface* cell = board().tableInterface()->cellAt(4, 4);
    ASSERT_NE(cell->actionInterface(), nullptr);
    cell->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // The stone is in the model as soon as the press returns; the file is read only after the move
    // has run its course.
    EXPECT_EQ(gameModel().stone(game::cellAt(44)), game::Stone::Red);
    waitForMove(game().session());
    EXPECT_EQ(read().currentPlayer, 2);
    // A taken cell that is not the last move takes no move.
    click(45);
    // Blue's stone on 45 made it player 1's turn again. Had this press on 44 been played, the file
    // would name player 2.
    cell->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    waitForMove(game().session());
    EXPECT_EQ(read().currentPlayer, 1);
}

TEST_F(Accessible, TheCellUnderTheRingHasTheFocus)
{
    startLocal();
    // A widget gets the keyboard focus only in an active window, so activation has to come before
    // setFocus.
    game().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&game()));
    control<BoardView>(game(), "Board").setFocus();
    QTest::keyClick(&control<BoardView>(game(), "Board"), Qt::Key_Down);
    // The ring starts on cell 0, so one Down brings it to row 1, column 0, which is child 10.
    QAccessibleInterface* cell = board().tableInterface()->cellAt(1, 0);
    EXPECT_EQ(board().focusChild(), cell);
    EXPECT_TRUE(cell->state().focused);
    // The focus moves with the ring: the cell it left must no longer report it.
    EXPECT_FALSE(board().child(0)->state().focused);
}

}  // namespace
}  // namespace kestrin::window::testing
