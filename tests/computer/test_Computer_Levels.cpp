// The Sound and Strongest levels on tactical positions, and the levels as the game reaches them.
#include "computer/ComputerChoice.h"
#include "computer/Level.h"
#include "computer/LevelChoice.h"
#include "computer/SoundChoice.h"
#include "computer/StrongSearch.h"
#include "game/WinCheck.h"

#include "CellAt.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

using namespace kestrin;
using computer::Level;
using game::Board;
using game::Stone;

namespace {

// Ten rows of ten: '.' empty, 'X' the stones of the player to move, 'O' the opponent's.
// The player to move plays blue unless `ownIsRed`.
Board parse(const std::string& rows, bool ownIsRed = false)
{
    Board b{};
    const Stone own = ownIsRed ? Stone::Red : Stone::Blue;
    const Stone theirs = ownIsRed ? Stone::Blue : Stone::Red;
    int cell = 0;
    for (char c : rows) {
        if (c == ' ' || c == '\n')
            continue;
        b[std::size_t(cell++)] = c == 'X' ? own : c == 'O' ? theirs : Stone::Empty;
    }
    EXPECT_EQ(cell, 100) << "a board has 100 cells";
    return b;
}

// A search that does not depend on the machine's speed: depth-bound with ample time.
computer::SearchLimits byDepth(int depth)
{
    computer::SearchLimits limits;
    limits.maxDepth = depth;
    limits.soft = limits.hard = std::chrono::seconds(20);
    return limits;
}

struct Tactic {
    const char* name;
    const char* rows;
    std::set<int> good;  // every cell that answers the position
    bool ownIsRed = false;
};

void PrintTo(const Tactic& t, std::ostream* os) { *os << t.name; }

const Tactic kTactics[] = {
    {"WinInOneAlongARow",
     ".........."
     ".........."
     "..XXXX...."
     ".........."
     "....OOO..."
     "......O..."
     ".........."
     ".........."
     ".........."
     "..........",
     {21, 26}},
    {"WinInOneFillsTheGap",
     ".........."
     "...X......"
     "...X......"
     ".........."
     "...X......"
     "...X......"
     "..OOOO...."
     ".........."
     ".........."
     "..........",
     {33}},
    {"WinInOneMakesSixAndSixWins",
     ".........."
     ".........."
     ".........."
     ".........."
     "XXX.XX...."
     ".........."
     "..OOOO...."
     ".........."
     ".........."
     "..........",
     {43}},
    {"WinInOneBeforeBlocking",
     "OOOO......"
     ".........."
     ".........."
     ".....X...."
     "......X..."
     ".......X.."
     "........X."
     ".........."
     ".........."
     "..........",
     {24, 79}},
    {"BlockTheirFourAtTheEdge",
     ".........."
     ".........."
     ".........."
     ".........."
     "X........."
     "O........."
     "O........X"
     "O.......X."
     "O........."
     "..........",
     {90}},
    {"BlockTheirBrokenFourOnTheDiagonal",
     ".........."
     ".O........"
     "..O......."
     ".........."
     "....O....."
     ".....O...."
     ".........."
     ".X.X......"
     ".........."
     "X.........",
     {33}},
    {"BlockTheirOpenThree",
     ".........."
     ".........."
     ".........."
     "...OOO...."
     ".........."
     "....XX...."
     ".........."
     ".........."
     ".........."
     "..........",
     {32, 36}},
    {"StopTheBrokenThree",
     ".........."
     ".........."
     ".........."
     "..O.OO...."
     ".........."
     "....XX...."
     "......X..."
     ".........."
     ".........."
     "..........",
     {31, 33, 36}},
};

// Tactics every level above Classic answers: a five to make, a five to stop, threes to stop.
class SoundTactics : public ::testing::TestWithParam<Tactic> {};

TEST_P(SoundTactics, AnswersThePosition)
{
    const Tactic& t = GetParam();
    const Board b = parse(t.rows, t.ownIsRed);
    const Stone own = t.ownIsRed ? Stone::Red : Stone::Blue;
    const std::set<int>& good = t.good;
    const auto sound = computer::chooseSoundCell(b, own);
    ASSERT_TRUE(sound);
    EXPECT_TRUE(good.count(sound->index())) << "Sound plays " << sound->index();
    computer::StrongSearch search;
    const auto strongest = search.choose(b, own, byDepth(4)).cell;
    ASSERT_TRUE(strongest);
    EXPECT_TRUE(good.count(strongest->index())) << "Strongest plays " << strongest->index();
}

std::string tacticName(const ::testing::TestParamInfo<Tactic>& param) { return param.param.name; }

INSTANTIATE_TEST_SUITE_P(Positions, SoundTactics, ::testing::ValuesIn(kTactics), tacticName);

// A stone that leaves two cells to make five cannot be stopped: both levels take it.
TEST(ComputerLevels, MakesADoubleFour)
{
    const struct {
        const char* name;
        const char* rows;
        int cell;
    } cases[] = {
        {"open four from a straight three",
         ".........."
         ".........."
         ".........."
         ".........."
         "...XXX...."
         ".........."
         ".OO.O....."
         "......O..."
         ".........."
         "..........",
         -1},
        {"two broken fours through one cell",
         ".....O...."
         ".....X...."
         ".........."
         ".....X...."
         ".....X...."
         "..XX..X..."
         ".........."
         "O.O.O....."
         "O.....O..."
         "..........",
         55},
    };
    for (const auto& c : cases) {
        const Board b = parse(c.rows);
        for (const auto& [level, cell] :
             {std::pair{"Sound", computer::chooseSoundCell(b, Stone::Blue)},
              std::pair{"Strongest", computer::StrongSearch().choose(b, Stone::Blue, byDepth(4)).cell}}) {
            ASSERT_TRUE(cell) << c.name << ", " << level;
            Board after = b;
            after[std::size_t(cell->index())] = Stone::Blue;
            // Count the cells where blue now makes five.
            int fives = 0;
            for (int i = 0; i < 100; ++i) {
                if (after[std::size_t(i)] != Stone::Empty)
                    continue;
                Board next = after;
                next[std::size_t(i)] = Stone::Blue;
                fives += game::findFiveInARow(next, 99).has_value() ? 1 : 0;
            }
            EXPECT_GE(fives, 2) << c.name << ": " << level << " plays " << cell->index();
            if (c.cell >= 0) {
                EXPECT_EQ(cell->index(), c.cell) << c.name << ", " << level;
            }
        }
    }
}

// Transposed: rows become columns, so a shape is tried in the other direction too.
Board transposed(const Board& b)
{
    Board t{};
    for (int r = 0; r < 10; ++r) {
        for (int c = 0; c < 10; ++c)
            t[std::size_t(c * 10 + r)] = b[std::size_t(r * 10 + c)];
    }
    return t;
}

// A forced win by fours: 45 makes a four along row 4 (answered at 46) and a three down column
// 5 that 55 or 15 then turns into two fives to make. No single stone wins at once.
TEST(ComputerLevels, FindsAVictoryByContinuousFours)
{
    const Board rowFirst = parse(".........."
                                 ".........."
                                 ".....X...."
                                 ".....X...."
                                 ".OXXX....."
                                 ".........."
                                 ".........."
                                 "O.O......."
                                 "........O."
                                 ".........O");
    const struct {
        const char* name;
        Board board;
        int first;
    } cases[] = {{"row, then column", rowFirst, 45}, {"column, then row", transposed(rowFirst), 54}};
    for (const auto& c : cases) {
        computer::StrongSearch search;
        EXPECT_FALSE(search.findVcf(c.board, Stone::Blue, 1)) << c.name << ": no win with one four";
        EXPECT_EQ(game::indexOf(search.findVcf(c.board, Stone::Blue, 3)), c.first) << c.name;
        const computer::SearchResult played = search.choose(c.board, Stone::Blue, byDepth(2));
        EXPECT_TRUE(played.forcedWin) << c.name;
        EXPECT_EQ(game::indexOf(played.cell), c.first) << c.name;
    }
}

// No forced win by fours where fours run out, or where the opponent's five comes first.
TEST(ComputerLevels, NoVictoryByFoursWhereThereIsNone)
{
    const char* const rows[] = {
        // One four only, answered at 44 with nothing after it.
        ".........."
        ".........."
        ".........."
        ".........."
        "OXXX......"
        ".........."
        "....O....."
        ".........."
        "...O......"
        "..O.......",
        // Blue's fours come too late: red makes five at 9 first.
        "OOOO......"
        ".........."
        ".........."
        ".........."
        "...XXX...."
        "...X......"
        "...X......"
        ".........."
        ".........."
        "..........",
    };
    for (const char* r : rows) {
        computer::StrongSearch search;
        EXPECT_FALSE(search.findVcf(parse(r), Stone::Blue, 8).has_value()) << r;
    }
}

// Every level gives an empty cell on any board a game can reach, and nothing on a full one;
// the two new levels play either colour.
TEST(ComputerLevels, RandomGamesAlwaysGiveAnEmptyCell)
{
    std::mt19937 rng(7);
    computer::SearchLimits quick;
    quick.maxDepth = 2;
    quick.soft = std::chrono::milliseconds(5);
    for (int game = 0; game < 20; ++game) {
        Board b{};
        Stone toMove = Stone::Red;
        for (int stones = 0; stones < 100; ++stones) {
            const Level level = computer::kLevels[rng() % 3];
            const auto cell = computer::chooseCellFor(level, b, toMove, stones / 2 + 1, quick);
            if (!cell) {
                // Classic may have no rule for the board; the others always answer.
                ASSERT_EQ(level, Level::Classic) << "game " << game << " at " << stones;
                std::vector<int> empty;
                for (int i = 0; i < 100; ++i) {
                    if (b[std::size_t(i)] == Stone::Empty)
                        empty.push_back(i);
                }
                b[std::size_t(empty[rng() % empty.size()])] = toMove;
            } else {
                ASSERT_TRUE(game::isCell(cell->index()));
                ASSERT_EQ(game::stoneAt(b, *cell), Stone::Empty) << computer::levelName(level);
                b[std::size_t(cell->index())] = toMove;
            }
            toMove = toMove == Stone::Red ? Stone::Blue : Stone::Red;
        }
        for (Level level : computer::kLevels)
            EXPECT_FALSE(computer::chooseCellFor(level, b, toMove, 50, quick)) << computer::levelName(level);
    }
}

// Classic through the level choice is the rule-based opponent itself.
TEST(ComputerLevels, ClassicIsTheRuleBasedOpponent)
{
    std::mt19937 rng(11);
    for (int round = 0; round < 200; ++round) {
        Board b{};
        const int stones = int(rng() % 40) + 1;
        for (int k = 0; k < stones; ++k)
            b[std::size_t(rng() % 100)] = k % 2 ? Stone::Blue : Stone::Red;
        const int turn = int(rng() % 5) + 1;
        EXPECT_EQ(computer::chooseCellAt(Level::Classic, b, turn), computer::chooseComputerCell(b, turn));
    }
}

TEST(ComputerLevels, NamesAndStoredNumbers)
{
    EXPECT_EQ(computer::kDefaultLevel, Level::Classic);
    const struct {
        int number;
        std::optional<Level> level;
        const char* name;
    } cases[] = {{0, Level::Classic, "Classic"},
                 {1, Level::Sound, "Sound"},
                 {2, Level::Strongest, "Strongest"},
                 {3, std::nullopt, ""},
                 {-1, std::nullopt, ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(computer::levelFromNumber(c.number), c.level) << c.number;
        if (c.level) {
            EXPECT_EQ(computer::levelName(*c.level), c.name);
        }
    }
}

// Asked to stop from another thread, the search returns a legal cell at once.
TEST(ComputerLevels, CancelledSearchStillAnswers)
{
    const Board b = parse(".........."
                          ".........."
                          ".........."
                          "...O.X...."
                          "....XO...."
                          "...XO....."
                          ".........."
                          ".........."
                          ".........."
                          "..........");
    std::atomic<bool> cancel{true};
    computer::SearchLimits limits = byDepth(12);
    limits.cancel = &cancel;
    const computer::SearchResult r = computer::StrongSearch().choose(b, Stone::Blue, limits);
    EXPECT_TRUE(r.cancelled);
    ASSERT_TRUE(r.cell);
    EXPECT_EQ(game::stoneAt(b, *r.cell), Stone::Empty);
}

}  // namespace
