/*
 * Checks the search for five in a row on a board of 10 by 10 cells, numbered row by row, so that
 * steps of 1, 10, 11 and 9 lead right, down, down-right and down-left. A table of chosen positions
 * fixes which line is reported when there are several and from which turn on. A sweep then lays
 * lines from each cell and works out from rows and columns whether they should count.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

#include "CellAt.h"
#include "game/WinCheck.h"

using namespace kestrin::game;

namespace {

struct Stones {
    std::vector<int> cells;
    Stone stone;
};

struct Case {
    const char* name;
    std::vector<Stones> stones;
    std::optional<WinLine> expected;
    // High enough for a line to be reported: the table shows nothing at turn 4 and a line at turn
    // 5.
    int turn = 10;
};

// Groups are laid in order on an empty board, so a later group would replace the stone of an
// earlier one on the same cell. Indices must lie in 0 to 99.
Board board(const std::vector<Stones>& stones)
{
    Board cells{};
    for (const Stones& s : stones)
        for (int i : s.cells)
            cells[std::size_t(i)] = s.stone;
    return cells;
}

// The owner is 1 for red and 2 for blue, and start is the end with the lower index.
WinLine lineOf(int start, int end, int owner) { return {cellAt(start), cellAt(end), owner}; }

constexpr Stone R = Stone::Red;
constexpr Stone B = Stone::Blue;

}  // namespace

TEST(WinCheck, FindsTheFirstLineInTableOrder)
{
    // Direction outranks position: columns come before rows and rows before diagonals. With row 0
    // to 4 and column 4 to 44 both complete, the column is reported although the row starts lower.
    // Within one direction the lower start wins, so six stones from 20 to 25 give 20 to 24.
    const Case cases[] = {
        {"row at the left edge", {{{0, 1, 2, 3, 4}, R}}, lineOf(0, 4, 1)},
        {"row at the right edge", {{{5, 6, 7, 8, 9}, R}}, lineOf(5, 9, 1)},
        {"across two rows", {{{6, 7, 8, 9, 10}, R}}, std::nullopt},
        {"column 9", {{{9, 19, 29, 39, 49}, B}}, lineOf(9, 49, 2)},
        {"bottom of a column", {{{59, 69, 79, 89, 99}, R}}, lineOf(59, 99, 1)},
        {"down-right from the corner", {{{0, 11, 22, 33, 44}, R}}, lineOf(0, 44, 1)},
        {"down-right to the corner", {{{55, 66, 77, 88, 99}, B}}, lineOf(55, 99, 2)},
        {"down-left from the top", {{{4, 13, 22, 31, 40}, R}}, lineOf(4, 40, 1)},
        {"down-left from 59", {{{59, 68, 77, 86, 95}, R}}, lineOf(59, 95, 1)},
        {"down-left from 56", {{{56, 65, 74, 83, 92}, B}}, lineOf(56, 92, 2)},
        {"down-left wrapping a row", {{{1, 10, 19, 28, 37}, R}}, std::nullopt},
        {"six in a row", {{{20, 21, 22, 23, 24, 25}, R}}, lineOf(20, 24, 1)},
        {"two at once: column before row", {{{0, 1, 2, 3, 14, 24, 34, 44}, R}, {{4}, R}}, lineOf(4, 44, 1)},
        {"two at once: row before diagonal", {{{50, 51, 52, 53, 10, 21, 32, 43}, B}, {{54}, B}}, lineOf(50, 54, 2)},
        {"two at once: lower start first", {{{30, 31, 32, 33, 34, 70, 71, 72, 73}, R}, {{74}, R}}, lineOf(30, 34, 1)},
        {"turn 4 reports nothing", {{{0, 1, 2, 3, 4}, R}}, std::nullopt, 4},
        {"turn 5 does", {{{0, 1, 2, 3, 4}, R}}, lineOf(0, 4, 1), 5},
        {"four of one and one of the other", {{{0, 1, 2, 3}, R}, {{4}, B}}, std::nullopt},
        {"five of mixed colours", {{{0, 1, 3, 4}, R}, {{2}, B}}, std::nullopt},
        {"empty board", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(findFiveInARow(board(c.stones), c.turn), c.expected);
    }
}

// Every line of five in every direction is found wherever it lies, and nothing that wraps
// round a board edge is: a sweep over all start cells against the board's geometry.
TEST(WinCheck, FindsEveryLineAndNoWrappedOne)
{
    const std::pair<int, int> directions[] = {{1, 0}, {0, 1}, {1, 1}, {1, -1}};  // row, column steps
    for (const auto& [dr, dc] : directions) {
        for (int start = 0; start < 100; ++start) {
            const int row = start / 10, col = start % 10;
            const int endRow = row + 4 * dr, endCol = col + 4 * dc;
            // endRow needs no lower bound, as no direction goes up, but down-left can leave on the
            // left: start 3 ends in column -1.
            const bool fits = endRow < 10 && endCol >= 0 && endCol < 10;
            Board cells{};
            int last = start;
            for (int k = 0; k < 5; ++k) {
                last = start + k * (10 * dr + dc);
                // Lines that do not fit are laid all the same, to tempt the search: start 6 going
                // right fills 6 to 10, which wraps into the next row. Only cells past 99 are left
                // out.
                if (last < 100)
                    cells[std::size_t(last)] = Stone::Red;
            }
            const auto found = findFiveInARow(cells, 5);
            SCOPED_TRACE(testing::Message() << "start " << start << " step " << 10 * dr + dc);
            if (fits) {
                EXPECT_EQ(found, lineOf(std::min(start, last), std::max(start, last), 1));
            } else {
                EXPECT_EQ(found, std::nullopt);
            }
        }
    }
}
