// Single Player games through the real window: the human's click, the load, the computer's
// answer through the move and the load again, with the game file checked after every move.
#include "Controls.h"
#include "Looks.h"
#include "PlayFixture.h"

#include "computer/ComputerChoice.h"
#include "window/tray/TrayPictures.h"
#include "window/tray/IconTray.h"

#include <session/ComputerTurn.h>

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>

using namespace kestrin;
using namespace kestrin::window;
using namespace kestrin::window::testing;

namespace {

int count(const game::Cells& cells, const std::string& code)
{
    return static_cast<int>(std::count(cells.begin(), cells.end(), code));
}

// The rules every saved file of a Single Player game keeps: names, style, the one last-move
// stone of the player who moved, the other stones plain, and the stone counts by turn.
void expectSaveOfMove(const game::GameFileContents& f, int mover, int cell, int turnBefore)
{
    SCOPED_TRACE(::testing::Message() << "player " << mover << " at " << cell << ", turn " << turnBefore);
    EXPECT_EQ(f.player1Name, "You");
    EXPECT_EQ(f.player2Name, "The Computer");
    EXPECT_EQ(f.gameStyle, 2);
    EXPECT_EQ(f.cells[static_cast<size_t>(cell)], mover == 1 ? "10" : "20");
    EXPECT_EQ(count(f.cells, "10") + count(f.cells, "20"), 1);
    const int ones = count(f.cells, "1") + count(f.cells, "10");
    const int twos = count(f.cells, "2") + count(f.cells, "20");
    EXPECT_EQ(ones + twos + count(f.cells, ""), 100);
    if (mover == 1) {
        EXPECT_EQ(f.turnNumber, turnBefore);
        EXPECT_EQ(ones, twos + 1);
    } else {
        EXPECT_EQ(f.turnNumber, turnBefore + 1);
        EXPECT_EQ(ones, twos);
    }
    const bool won = !f.gameStatus.empty();
    if (!won)
        EXPECT_EQ(f.currentPlayer, mover == 1 ? 2 : 1);
    else
        EXPECT_EQ(f.gameStatus, std::to_string(mover));
}

class ComputerGame : public PlayFixture {
protected:
    void SetUp() override
    {
        PlayFixture::SetUp();
        chooseStyle(2);
        // Watch the computer's turn start: the file then holds the human's move.
        game().session().setComputerMove([this] {
            // The first event the computer's own move lets through shows what the tray says.
            QTimer::singleShot(0, &game(), [this] {
                m_traysWhileThinking.emplace_back(game().tray().icon().shownTipText(),
                                                  looks(game().tray().icon().shownIcon()));
            });
            m_humanSaves.push_back(file());
            m_boardsBeforeComputer.push_back(game().model().board());
            m_turnsBeforeComputer.push_back(game().model().turnNumber());
            game().session().computerTurn().play();
        });
        click(&control<QPushButton>(game(), "Btn_New"));
    }

    std::vector<game::GameFileContents> m_humanSaves;
    std::vector<game::Board> m_boardsBeforeComputer;
    std::vector<int> m_turnsBeforeComputer;
    std::vector<std::pair<QString, QImage>> m_traysWhileThinking;
};

}  // namespace

TEST_F(ComputerGame, ANewGameWaitsForTheHumanAndWritesNoFile)
{
    EXPECT_EQ(control<QLabel>(game(), "Lbl_Player").text(), QStringLiteral("It is your turn"));
    EXPECT_EQ(control<QLabel>(game(), "Lbl_Turn").text(), QStringLiteral("Turn# 1"));
    EXPECT_TRUE(control<BoardView>(game(), "Board").markerShown());
    EXPECT_TRUE(game().isEnabled());
    EXPECT_FALSE(QFile::exists(filePath()));
    EXPECT_TRUE(control<BoardView>(game(), "Board").tokenShown());
    EXPECT_EQ(control<BoardView>(game(), "Board").tokenInFront(), 1);  // red in front
}

TEST_F(ComputerGame, TheComputerAnswersTheOpeningAndTheTrayEndsIdle)
{
    clickCell(44);
    ASSERT_EQ(m_humanSaves.size(), 1u);
    expectSaveOfMove(m_humanSaves[0], 1, 44, 1);
    const auto f = file();
    expectSaveOfMove(f, 2, 55, 1);
    EXPECT_EQ(f.cells[44], "1");
    // The load after the computer's move shows its stone as the last move and the human's turn.
    EXPECT_EQ(game().model().stone(game::cellAt(55)), game::Stone::Blue);
    EXPECT_EQ(control<QLabel>(game(), "Lbl_Player").text(), QStringLiteral("It is your turn"));
    EXPECT_EQ(control<QLabel>(game(), "Lbl_Turn").text(), QStringLiteral("Turn# 2"));
    ASSERT_EQ(m_traysWhileThinking.size(), 1u);
    EXPECT_EQ(m_traysWhileThinking[0].first, QStringLiteral("Kestrin' - Thinking..."));
    EXPECT_EQ(m_traysWhileThinking[0].second, looks(game().trayPictures().thinkIcon()));
    EXPECT_EQ(game().tray().icon().shownTipText(), QStringLiteral("Kestrin'"));
    EXPECT_EQ(looks(game().tray().icon().shownIcon()), looks(game().windowIcon()));
    EXPECT_TRUE(game().isEnabled());
    EXPECT_TRUE(control<BoardView>(game(), "Board").markerShown());
}

TEST_F(ComputerGame, FullGamesEndInAWinWithEveryFileFollowingTheRules)
{
    // The human plays seeded random empty cells; the computer answers by its rules until one
    // side has five in a row.
    for (quint32 seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        if (seed != 1u) {
            click(&control<QPushButton>(game(), "Btn_New"));
            m_humanSaves.clear();
            m_boardsBeforeComputer.clear();
            m_turnsBeforeComputer.clear();
        }
        QRandomGenerator rng(seed);
        int moves = 0;
        while (!control<BoardView>(game(), "Board").winLine().has_value() && moves < 60) {
            std::vector<int> empty;
            for (int i = 0; i < 100; ++i)
                if ((game().model().stone(game::cellAt(i)) == game::Stone::Empty))
                    empty.push_back(i);
            ASSERT_FALSE(empty.empty());
            const int cell = empty[rng.bounded(static_cast<quint32>(empty.size()))];
            const int turn = game().model().turnNumber();
            const size_t answered = m_humanSaves.size();
            clickCell(cell);
            ++moves;
            if (m_humanSaves.size() == answered) {  // the human's move won: no answer
                expectSaveOfMove(file(), 1, cell, turn);
                break;
            }
            expectSaveOfMove(m_humanSaves.back(), 1, cell, turn);
            const auto expected =
                computer::chooseComputerCell(m_boardsBeforeComputer.back(), m_turnsBeforeComputer.back());
            ASSERT_TRUE(expected);
            expectSaveOfMove(file(), 2, expected->index(), turn);
        }
        ASSERT_TRUE(control<BoardView>(game(), "Board").winLine().has_value());
        const auto f = file();
        const bool computerWon = f.gameStatus == "2";
        EXPECT_EQ(control<QLabel>(game(), "Label1").text(),
                  computerWon ? QStringLiteral("The Computer has won! Press 'New' to play again.")
                              : QStringLiteral("You have won! Press 'New' to play again."));
        EXPECT_FALSE(control<QPushButton>(game(), "Btn_LoadGame").isEnabled());
        EXPECT_FALSE(control<BoardView>(game(), "Board").markerShown());
        EXPECT_TRUE(game().isEnabled());

        // A click after the end changes nothing but says why.
        const auto before = file();
        const int empty = static_cast<int>(std::find(f.cells.begin(), f.cells.end(), "") - f.cells.begin());
        m_prompt->m_messages.clear();
        clickCell(empty);
        EXPECT_EQ(m_prompt->m_messages,
                  QStringList{QStringLiteral("The game is over, face facts! Press 'New' to start a new game.")});
        EXPECT_EQ(file(), before);
    }
}

TEST_F(ComputerGame, TheHumanCanWin)
{
    // The bottom row, filled from the ends inwards: the computer's rules only look at runs of
    // touching stones, so the gaps hide the line until it is too late.
    for (int cell : {90, 92, 94, 93, 91}) {
        clickCell(cell);
        if (control<BoardView>(game(), "Board").winLine().has_value())
            break;
    }
    ASSERT_TRUE(control<BoardView>(game(), "Board").winLine().has_value());
    EXPECT_EQ(file().gameStatus, "1");
    EXPECT_EQ(control<QLabel>(game(), "Label1").text(), QStringLiteral("You have won! Press 'New' to play again."));
}

TEST_F(ComputerGame, AFullBoardGetsNoStoneButTheTrayAndWindowComeBack)
{
    // No rule yields a cell on a full board: no move, no save, yet the idle state returns.
    game::GameFileContents full;
    full.turnNumber = 40;
    full.currentPlayer = 2;
    full.player1Name = "You";
    full.player2Name = "The Computer";
    full.gameStyle = 2;
    for (int i = 0; i < 100; ++i)
        full.cells[static_cast<size_t>(i)] = (i / 10 + (i % 10) / 2) % 2 ? "1" : "2";
    int stones = 0;
    ASSERT_TRUE(game::saveGameFile(filePath(), full, stones));
    control<QAction>(game(), "actLoad").trigger();
    const auto saved = file();
    game().session().holdInput(true);
    const auto before = game().model().board();
    game().session().computerTurn().play();
    EXPECT_EQ(game().model().board(), before);
    EXPECT_EQ(file(), saved);
    EXPECT_EQ(game().tray().icon().tipText(), QStringLiteral("Kestrin'"));
    EXPECT_FALSE(game().session().inputHeld());
    EXPECT_TRUE(game().isEnabled());
}

namespace {

// A Single Player file with the computer to move: it answers at once while the game runs, and
// not at all once the board holds a five, whatever the file's status says.
TEST_F(ComputerGame, ALoadMakesTheComputerMoveOnlyInARunningGame)
{
    for (const bool won : {false, true}) {
        SCOPED_TRACE(won ? "won" : "running");
        game::GameFileContents f;
        f.turnNumber = 5;
        f.currentPlayer = 2;
        f.player1Name = "You";
        f.player2Name = "The Computer";
        f.gameStyle = 2;
        for (int i : {70, 71, 72, 73})
            f.cells[static_cast<size_t>(i)] = "1";
        f.cells[static_cast<size_t>(won ? 74 : 76)] = "10";
        int stones = 0;
        ASSERT_TRUE(game::saveGameFile(filePath(), f, stones));
        const auto before = file();
        m_humanSaves.clear();
        control<QAction>(game(), "actLoad").trigger();
        waitForMove(game().session());
        EXPECT_EQ(m_humanSaves.size(), won ? 0u : 1u);
        if (won) {
            EXPECT_EQ(file(), before);
            EXPECT_EQ(control<QLabel>(game(), "Label1").text(),
                      QStringLiteral("You have won! Press 'New' to play again."));
            EXPECT_TRUE(control<BoardView>(game(), "Board").winLine().has_value());
        } else {
            EXPECT_EQ(file().cells[74], "20");  // the four is blocked at once
            EXPECT_TRUE(control<BoardView>(game(), "Board").markerShown());
        }
    }
}

}  // namespace
