// A cell is made only on the board: the factories' edges, and the index, row and column agree.
#include <gtest/gtest.h>

#include <optional>
#include <type_traits>

#include "CellAt.h"
#include "game/Cell.h"

using namespace kestrin::game;

// A number becomes a cell only through the checks.
static_assert(!std::is_constructible_v<Cell, int> && !std::is_convertible_v<int, Cell>);

TEST(Cell, FromIndexTakesOnlyTheBoard)
{
    struct Case {
        int index;
        bool made;
        int row, column;
    };
    const Case cases[] = {
        {-1, false, 0, 0}, {0, true, 0, 0},  {9, true, 0, 9},    {10, true, 1, 0},
        {90, true, 9, 0},  {99, true, 9, 9}, {100, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        const std::optional<Cell> cell = Cell::fromIndex(c.index);
        ASSERT_EQ(cell.has_value(), c.made);
        if (cell) {
            EXPECT_EQ(cell->index(), c.index);
            EXPECT_EQ(cell->row(), c.row);
            EXPECT_EQ(cell->column(), c.column);
        }
    }
}

TEST(Cell, AtTakesRowsAndColumnsZeroToNine)
{
    struct Case {
        int row, column;
        std::optional<int> index;
    };
    const Case cases[] = {
        {0, 0, 0},
        {0, 9, 9},
        {9, 0, 90},
        {9, 9, 99},
        {4, 7, 47},
        {-1, 0, std::nullopt},
        {0, -1, std::nullopt},
        {10, 0, std::nullopt},
        {0, 10, std::nullopt},
        // A column past the edge is no cell of the next row.
        {1, 10, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.column);
        const std::optional<Cell> cell = Cell::at(c.row, c.column);
        ASSERT_EQ(cell.has_value(), c.index.has_value());
        if (cell) {
            EXPECT_EQ(cell->index(), *c.index);
        }
    }
}

TEST(Cell, AllCellsComeInIndexOrder)
{
    int expected = 0;
    for (const Cell cell : Cell::all())
        EXPECT_EQ(cell.index(), expected++);
    EXPECT_EQ(expected, kCellCount);
    EXPECT_LT(cellAt(9), cellAt(10));
}
