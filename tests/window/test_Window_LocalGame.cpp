// A Local game played through the real window: clicks on cells, the game file after every
// move, the reload that follows each move, the win and the draw.

#include "Controls.h"
#include "Looks.h"
#include "WindowFixture.h"
#include "window/tray/TrayPictures.h"
#include "window/tray/IconTray.h"

#include <QLabel>
#include <QPushButton>

namespace kestrin::window::testing {
namespace {

class LocalGame : public WindowFixture {
protected:
    void startLocal(const std::string& p1 = "Ann", const std::string& p2 = "Bob")
    {
        write(fileOf(1, 1, p1, p2, 1));
        load();
        ASSERT_EQ(model().gameStyle(), kestrin::settings::GameStyle::Local);
    }
    /// A game that is over shows no one to move: no turn line, no turn token.
    void expectNoOneToMove()
    {
        EXPECT_FALSE(control<QLabel>(game(), "Lbl_Player").isVisible())
            << control<QLabel>(game(), "Lbl_Player").text().toStdString();
        EXPECT_FALSE(control<BoardView>(game(), "Board").tokenShown());
    }
};

TEST_F(LocalGame, LoadedFileOpensTheBoardForPlayerOne)
{
    startLocal();
    EXPECT_TRUE(control<BoardView>(game(), "Board").markerShown());
    EXPECT_EQ(control<QLabel>(game(), "Lbl_Turn").text(), "Turn# 1");
    EXPECT_EQ(control<QLabel>(game(), "Lbl_Player").text(), "It is Anns' turn");
    EXPECT_TRUE(control<QLabel>(game(), "Lbl_Player").isVisible());
    EXPECT_TRUE(control<BoardView>(game(), "Board").tokenShown());
    EXPECT_EQ(control<BoardView>(game(), "Board").tokenInFront(), 1);
    EXPECT_EQ(game().tray().icon().shownTipText(), "Kestrin'");
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(control<BoardView>(game(), "Board").cellReacts(game::cellAt(i))) << i;
    EXPECT_TRUE(m_prompt->shown.empty());
}

// Red plays the top row, blue the row below: every move is saved, read straight back and
// shown as the last move; the fifth red stone wins.
TEST_F(LocalGame, MovesAreSavedAndReloadedUntilTheWin)
{
    startLocal();
    const int moves[] = {0, 10, 1, 11, 2, 12, 3, 13, 4};
    game::Cells expected;
    uint8_t turn = 1;
    for (size_t k = 0; k < std::size(moves); ++k) {
        const int cell = moves[k];
        const bool red = k % 2 == 0;
        click(cell);
        ASSERT_TRUE(m_prompt->shown.empty()) << m_prompt->texts().join('|').toStdString();

        for (auto& code : expected)
            if (code == "10" || code == "20")
                code.resize(1);
        expected[static_cast<size_t>(cell)] = red ? "10" : "20";
        if (!red)
            ++turn;
        const game::GameFileContents f = read();
        EXPECT_EQ(f.cells, expected) << "after move " << k;
        EXPECT_EQ(f.turnNumber, turn);
        EXPECT_EQ(f.currentPlayer, red ? 2 : 1);
        EXPECT_EQ(f.gameStyle, 1);
        EXPECT_EQ(f.player1Name, "Ann");
        EXPECT_EQ(f.player2Name, "Bob");

        if (k + 1 == std::size(moves))
            break;  // the winning move disables Load: the board ends showing the win
        // The reload shows the new stone lightened, the others plain, and the other's turn.
        EXPECT_EQ(gameModel().lastMove(), game::cellAt(cell));
        EXPECT_EQ(gameModel().stone(game::cellAt(cell)), red ? game::Stone::Red : game::Stone::Blue);
        EXPECT_TRUE(
            control<BoardView>(game(), "Board").cellReacts(game::cellAt(cell)));  // the last move still takes the hover
        if (k > 0) {
            const int before = moves[k - 1];
            EXPECT_EQ(gameModel().stone(game::cellAt(before)), red ? game::Stone::Blue : game::Stone::Red);
            EXPECT_FALSE(control<BoardView>(game(), "Board").cellReacts(game::cellAt(before)));
        }
        EXPECT_EQ(control<BoardView>(game(), "Board").tokenInFront(), red ? 2 : 1);
        EXPECT_EQ(control<QLabel>(game(), "Lbl_Turn").text(), QStringLiteral("Turn# %1").arg(turn));
        EXPECT_EQ(control<QLabel>(game(), "Lbl_Player").text(), red ? "It is Bobs' turn" : "It is Anns' turn");
    }

    EXPECT_TRUE(control<BoardView>(game(), "Board").winLine().has_value());
    EXPECT_EQ(control<BoardView>(game(), "Board").winLine(), QLine(5 + 16, 8 + 16, 5 + 4 * 32 + 16, 8 + 16));
    EXPECT_EQ(control<QLabel>(game(), "Label1").text(), "Ann has won! Press 'New' to play again.");
    EXPECT_EQ(gameModel().result().winner, 1);
    EXPECT_FALSE(control<QPushButton>(game(), "Btn_LoadGame").isEnabled());
    EXPECT_FALSE(control<BoardView>(game(), "Board").markerShown());
    EXPECT_EQ(game().tray().icon().shownTipText(), "Kestrin' - Game Over");
    EXPECT_EQ(looks(game().tray().icon().shownIcon()), looks(game().trayPictures().gameOverIcon()));
    EXPECT_EQ(read().gameStatus, "1");
    expectNoOneToMove();
    EXPECT_EQ(gameModel().stone(game::cellAt(4)), game::Stone::Red);
    EXPECT_EQ(gameModel().lastMove(), game::cellAt(4));

    // The board takes no further move.
    click(55);
    EXPECT_EQ(m_prompt->texts(), QStringList{"The game is over, face facts! Press 'New' to start a new game."});
    EXPECT_EQ(m_prompt->shown.front().title, "");  // the application's title
    EXPECT_EQ(read().cells[55], "");
}

TEST_F(LocalGame, TheTurnStopsAtTheLastOneAFileHoldsAndTheWinStillCounts)
{
    auto f = fileOf(255, 2, "Ann", "Bob", 1);
    for (int c : {10, 11, 12, 13})
        f.cells[static_cast<size_t>(c)] = "1";
    for (int c : {50, 52, 54, 56})
        f.cells[static_cast<size_t>(c)] = "2";
    write(f);
    load();
    click(90);  // Bob's move completes the turn
    EXPECT_EQ(read().turnNumber, 255);
    click(14);  // Ann's fifth in a row
    EXPECT_TRUE(control<BoardView>(game(), "Board").winLine().has_value());
    EXPECT_EQ(control<QLabel>(game(), "Label1").text(), "Ann has won! Press 'New' to play again.");
    EXPECT_EQ(read().turnNumber, 255);
}

TEST_F(LocalGame, ReloadOfAWonFileShowsTheWinWithoutComplaint)
{
    auto f = fileOf(5, 2, "Ann", "Bob", 1);
    for (int c : {9, 19, 29, 39, 49})
        f.cells[static_cast<size_t>(c)] = "1";
    for (int c : {0, 1, 2, 3})
        f.cells[static_cast<size_t>(c)] = "2";
    f.gameStatus = "2";  // a load counts the status of the player to move next
    write(f);
    load();
    EXPECT_TRUE(m_prompt->shown.empty());
    EXPECT_TRUE(control<BoardView>(game(), "Board").winLine().has_value());
    EXPECT_EQ(control<QLabel>(game(), "Label1").text(), "Ann has won! Press 'New' to play again.");
    EXPECT_FALSE(control<BoardView>(game(), "Board").markerShown());
    EXPECT_FALSE(control<QPushButton>(game(), "Btn_LoadGame").isEnabled());
    expectNoOneToMove();
}

TEST_F(LocalGame, ClickOnTheLastMoveDoesNothing)
{
    startLocal();
    click(44);
    const auto before = read();
    click(44);
    EXPECT_TRUE(m_prompt->shown.empty());
    EXPECT_EQ(read(), before);
    EXPECT_EQ(game().model().currentPlayer(), 2);
}

// 99 stones in pairs that never make five; blue's stone in the last cell fills the board.
TEST_F(LocalGame, HundredthStoneWithoutAWinnerIsADraw)
{
    auto f = fileOf(50, 2, "Ann", "Bob", 1);
    for (int i = 0; i < 99; ++i)
        f.cells[static_cast<size_t>(i)] = ((i % 10) / 2 + i / 10) % 2 ? "2" : "1";
    write(f);
    load();
    click(99);
    EXPECT_TRUE(m_prompt->shown.empty());
    EXPECT_EQ(game().model().stoneCount(), 100);
    EXPECT_EQ(read().turnNumber, 51);
    EXPECT_EQ(control<QLabel>(game(), "Label1").text(), "The game is a Draw. Press 'New' to play again.");
    EXPECT_FALSE(control<QPushButton>(game(), "Btn_LoadGame").isEnabled());
    EXPECT_FALSE(control<BoardView>(game(), "Board").winLine().has_value());
    expectNoOneToMove();
}

}  // namespace
}  // namespace kestrin::window::testing
