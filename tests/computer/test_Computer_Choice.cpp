#include "computer/ComputerChoice.h"

#include "CellAt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

using kestrin::computer::chooseComputerCell;
using kestrin::game::Board;
using kestrin::game::indexOf;
using kestrin::game::Stone;

namespace {

struct Position {
    const char* name;
    std::vector<int> own;    // blue
    std::vector<int> human;  // red
    int turn;
    std::optional<int> expected;
    Stone fill = Stone::Empty;  // every cell not listed
};

Board board(const Position& p)
{
    Board cells;
    cells.fill(p.fill);
    for (int i : p.own)
        cells[std::size_t(i)] = Stone::Blue;
    for (int i : p.human)
        cells[std::size_t(i)] = Stone::Red;
    return cells;
}

// Test listings name the position instead of dumping its bytes.
void PrintTo(const Position& p, std::ostream* os) { *os << p.name; }

class ChoiceTable : public ::testing::TestWithParam<Position> {};

TEST_P(ChoiceTable, PlaysExpectedCell)
{
    const Position& p = GetParam();
    EXPECT_EQ(indexOf(chooseComputerCell(board(p), p.turn)), p.expected);
}

std::string positionName(const ::testing::TestParamInfo<Position>& param) { return param.param.name; }

constexpr int kMid = 7;  // any turn after the opening
const std::optional<int> kNone;

INSTANTIATE_TEST_SUITE_P(Positions, ChoiceTable,
                         ::testing::Values(
                             // Opening: the diagonal opposite in the centre block, 45 for anything else.
                             Position{"Opening44", {}, {44}, 1, 55}, Position{"Opening45", {}, {45}, 1, 54},
                             Position{"Opening54", {}, {54}, 1, 45}, Position{"Opening55", {}, {55}, 1, 44},
                             Position{"Opening0", {}, {0}, 1, 45}, Position{"Opening99", {}, {99}, 1, 45},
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
                             Position{"FullBoard", {0, 11, 22, 33, 44}, {}, kMid, kNone, Stone::Red},
                             Position{"NoOwnStoneNoHumanRun", {}, {0, 44}, kMid, kNone},
                             Position{"OwnStonesWalledIn", {0}, {}, kMid, kNone, Stone::Red}),
                         positionName);

// A lone own stone whose earlier neighbours (in the order +10 -10 +11 -11 +9 -9 +1 -1) are
// taken plays the next one. Every taken cell is a stone, so only blockings that make no run
// with a free end can show the order; these are all of them around 55, 10 and 19.
TEST(ComputerChoice, FreeNeighbourOrder)
{
    const Position cases[] = {
        {"55 alone", {55}, {}, kMid, 65},
        {"55 below taken", {55}, {65}, kMid, 45},
        {"55 above and below taken", {55}, {45, 65}, kMid, 66},
        {"55 five taken, one of them own", {55, 65}, {45, 66, 44, 64}, kMid, 46},
        {"10 alone", {10}, {}, kMid, 20},
        {"10 below taken", {10}, {20}, kMid, 0},
        {"10 above and below taken", {10}, {0, 20}, kMid, 21},
        {"19 alone", {19}, {}, kMid, 29},
        {"19 below taken", {19}, {29}, kMid, 9},
        {"19 above and below taken", {19}, {9, 29}, kMid, 30},
        {"19 five taken, wrapping to 10", {19, 29}, {9, 30, 8, 28}, kMid, 10},
    };
    for (const Position& p : cases)
        EXPECT_EQ(indexOf(chooseComputerCell(board(p), p.turn)), p.expected) << p.name;
}

bool hasFreeNeighbour(const Board& cells, int stone)
{
    for (int offset : {10, -10, 11, -11, 9, -9, 1, -1}) {
        const int n = stone + offset;
        if (n >= 0 && n < 100 && cells[std::size_t(n)] == Stone::Empty)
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
        Board cells{};
        for (int k = 0; k < 2 * humanStones - 1; ++k)
            cells[std::size_t(order[k])] = k % 2 == 0 ? Stone::Red : Stone::Blue;

        const auto cell = chooseComputerCell(cells, humanStones);
        bool ownCanGrow = false;
        for (int i = 0; i < 100; ++i)
            ownCanGrow = ownCanGrow || (cells[std::size_t(i)] == Stone::Blue && hasFreeNeighbour(cells, i));

        if (cell) {
            ASSERT_GE(cell->index(), 0) << "round " << round;
            ASSERT_LT(cell->index(), 100) << "round " << round;
            ASSERT_EQ(stoneAt(cells, *cell), Stone::Empty) << "round " << round << " cell " << cell->index();
        }
        if (humanStones == 1 || ownCanGrow) {
            ASSERT_TRUE(cell.has_value()) << "round " << round;
        }
    }
}

}  // namespace
