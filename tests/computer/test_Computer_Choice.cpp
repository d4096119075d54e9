#include "computer/ComputerChoice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

using kestrin::computer::BoardCells;
using kestrin::computer::chooseComputerCell;

namespace {

struct Position {
    const char* name;
    std::vector<int> own;   // "2"
    std::vector<int> human; // "1"
    int turn;
    std::optional<int> expected;
    const char* fill = ""; // code for every cell not listed
};

BoardCells board(const Position& p)
{
    BoardCells cells;
    cells.fill(p.fill);
    for (int i : p.own)
        cells[i] = "2";
    for (int i : p.human)
        cells[i] = "1";
    return cells;
}

// Test listings name the position instead of dumping its bytes.
void PrintTo(const Position& p, std::ostream* os) { *os << p.name; }

class ChoiceTable : public ::testing::TestWithParam<Position> {};

TEST_P(ChoiceTable, PlaysExpectedCell)
{
    const Position& p = GetParam();
    EXPECT_EQ(chooseComputerCell(board(p), p.turn), p.expected);
}

std::string positionName(const ::testing::TestParamInfo<Position>& param) { return param.param.name; }

constexpr int kMid = 7; // any turn after the opening
const std::optional<int> kNone;

INSTANTIATE_TEST_SUITE_P(Positions, ChoiceTable, ::testing::Values(
    // Opening: the diagonal opposite in the centre block, 45 for anything else.
    Position{"Opening44", {}, {44}, 1, 55},
    Position{"Opening45", {}, {45}, 1, 54},
    Position{"Opening54", {}, {54}, 1, 45},
    Position{"Opening55", {}, {55}, 1, 44},
    Position{"Opening0", {}, {0}, 1, 45},
    Position{"Opening99", {}, {99}, 1, 45},
    Position{"OpeningEmptyBoard", {}, {}, 1, kNone},
    Position{"OpeningTakesFirstStoneInIndexOrder", {}, {3, 44}, 1, 45},
    Position{"OpeningNeverPlaysATakenCell", {}, {44, 55}, 1, kNone},
    Position{"TurnTwoSkipsTheOpening", {}, {44}, 2, kNone},

    // Pass 1: own four, forward before backward, off-board ends never chosen.
    Position{"OwnFourVertical", {12, 22, 32, 42}, {}, kMid, 52},
    Position{"OwnFourForwardTakenGoesBack", {12, 22, 32, 42}, {52}, kMid, 2},
    Position{"OwnFourForwardOffBoard", {60, 70, 80, 90}, {}, kMid, 50},
    Position{"OwnFourWrapsRowEnd", {8, 9, 10, 11}, {}, kMid, 12},
    Position{"OwnFourWrapsRowEndForwardTaken", {8, 9, 10, 11}, {12}, kMid, 7},
    Position{"OwnFourDiagonal", {55, 66, 77, 88}, {}, kMid, 99},
    Position{"OwnFourDiagonalForwardTaken", {55, 66, 77, 88}, {99}, kMid, 44},
    Position{"OwnFourDiagonalAtCorner", {66, 77, 88, 99}, {}, kMid, 55},

    // Order between passes.
    Position{"OwnFourBeforeBlockingFour", {0, 1, 2, 3}, {50, 60, 70, 80}, kMid, 4},
    Position{"BlockHumanFour", {0}, {50, 60, 70, 80}, kMid, 90},
    Position{"BlockThreeBeforeOwnThree", {5, 6, 7}, {50, 60, 70}, kMid, 80},
    Position{"OwnThree", {5, 6, 7}, {50}, kMid, 8},
    Position{"BlockTwoBeforeOwnTwo", {5, 6}, {50, 60}, kMid, 70},
    Position{"OwnThreeBeforeBlockingTwo", {5, 6, 7}, {50, 60}, kMid, 8},

    // Anti-diagonal: passes 1-3 walk down from the top stone, 4-6 up from the bottom one.
    Position{"OwnThreeAntiDiagonalLooksUp", {27, 36, 45}, {0}, kMid, 18},
    Position{"HumanThreeAntiDiagonalLooksDown", {0}, {27, 36, 45}, kMid, 54},
    Position{"OwnTwoAntiDiagonalLooksUp", {36, 45}, {}, kMid, 27},
    Position{"OwnTwoAntiDiagonalWrapsRowEnd", {10, 19}, {}, kMid, 1},
    Position{"HumanTwoForwardOffBoardGoesBack", {0}, {80, 91}, kMid, 69},

    // Pass 7: the first free neighbour in the order +10 -10 +11 -11 +9 -9 +1 -1.
    Position{"LoneStone", {55}, {}, kMid, 65},
    Position{"LoneStoneAtBottomEdge", {95}, {85}, kMid, 84},
    Position{"LoneStoneBothVerticalTaken", {55}, {45, 65}, kMid, 66},

    // Nothing to play.
    Position{"FullBoard", {0, 11, 22, 33, 44}, {}, kMid, kNone, "1"},
    Position{"NoOwnStoneNoHumanRun", {}, {0, 44}, kMid, kNone},
    Position{"OwnStonesWalledIn", {0}, {}, kMid, kNone, "x"}),
    positionName);

// Blocking the neighbours of a lone stone one by one walks through the neighbour order; the
// blocks use a code that is nobody's stone so that no run pass can fire first.
TEST(ComputerChoice, FreeNeighbourOrder)
{
    for (int stone : {55, 10, 19}) {
        std::vector<int> order;
        for (int offset : {10, -10, 11, -11, 9, -9, 1, -1}) {
            if (stone + offset >= 0 && stone + offset < 100)
                order.push_back(stone + offset);
        }
        BoardCells cells;
        cells[stone] = "2";
        for (int expected : order) {
            EXPECT_EQ(chooseComputerCell(cells, kMid), expected) << "stone " << stone;
            cells[expected] = "x";
        }
        EXPECT_EQ(chooseComputerCell(cells, kMid), std::nullopt) << "stone " << stone;
    }
}

// Codes other than "", "1" and "2" (a last-move mark left in place) are taken cells that belong
// to no run: they neither complete a run nor get chosen.
TEST(ComputerChoice, OtherCodesBreakRunsAndAreNeverChosen)
{
    BoardCells cells;
    for (int i : {12, 22, 42})
        cells[i] = "2";
    cells[32] = "20"; // counted as own it would make a four ending at 52; as empty, a target
    cells[50] = "10";
    cells[60] = "10"; // counted as the human's they would make a three to block at 80
    cells[70] = "1";
    // Only the own two at 12-22 remains, its forward end taken: the backward end.
    EXPECT_EQ(chooseComputerCell(cells, kMid), 2);
}

bool hasFreeNeighbour(const BoardCells& cells, int stone)
{
    for (int offset : {10, -10, 11, -11, 9, -9, 1, -1}) {
        const int n = stone + offset;
        if (n >= 0 && n < 100 && cells[n].empty())
            return true;
    }
    return false;
}

// Random boards of a game in progress with the computer to move: the human has placed one stone
// more than the computer. Whatever the rules pick is an empty cell on the board, and a cell is
// always picked while any own stone has a free neighbour.
TEST(ComputerChoice, RandomBoardsGiveAnEmptyCell)
{
    std::mt19937 rng(20240611);
    std::vector<int> order(100);
    for (int i = 0; i < 100; ++i)
        order[i] = i;
    for (int round = 0; round < 4000; ++round) {
        std::shuffle(order.begin(), order.end(), rng);
        const int humanStones = std::uniform_int_distribution<int>(1, 50)(rng);
        BoardCells cells;
        for (int k = 0; k < 2 * humanStones - 1; ++k)
            cells[order[k]] = k % 2 == 0 ? "1" : "2";

        const auto cell = chooseComputerCell(cells, humanStones);
        bool ownCanGrow = false;
        for (int i = 0; i < 100; ++i)
            ownCanGrow = ownCanGrow || (cells[i] == "2" && hasFreeNeighbour(cells, i));

        if (cell) {
            ASSERT_GE(*cell, 0) << "round " << round;
            ASSERT_LT(*cell, 100) << "round " << round;
            ASSERT_TRUE(cells[*cell].empty()) << "round " << round << " cell " << *cell;
        }
        if (humanStones == 1 || ownCanGrow) {
            ASSERT_TRUE(cell.has_value()) << "round " << round;
        }
    }
}

} // namespace
