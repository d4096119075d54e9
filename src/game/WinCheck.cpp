#include "game/WinCheck.h"

#include <array>

namespace kestrin::game {
namespace {

struct Direction {
    int step;
    int firstRow, lastRow;
    int firstColumn, lastColumn;
};

// Down a column, along a row, diagonal down-right, diagonal down-left: the order decides
// which line is drawn when a move completes two.
constexpr std::array<Direction, 4> kDirections = {{
    {10, 0, 5, 0, 9},
    {1, 0, 9, 0, 5},
    {11, 0, 5, 0, 5},
    {9, 0, 5, 4, 9},
}};

}  // namespace

std::optional<WinLine> findFiveInARow(const Board& board, int turnNumber)
{
    if (turnNumber < 5)
        return std::nullopt;
    for (const Direction& d : kDirections) {
        for (int row = d.firstRow; row <= d.lastRow; ++row) {
            for (int column = d.firstColumn; column <= d.lastColumn; ++column) {
                const int s = 10 * row + column;
                const Stone first = board[std::size_t(s)];
                if (first == Stone::Empty)
                    continue;
                bool line = true;
                for (int k = 1; k < 5 && line; ++k)
                    line = board[std::size_t(s + k * d.step)] == first;
                if (line)
                    return WinLine{*Cell::fromIndex(s), *Cell::fromIndex(s + 4 * d.step), ownerOf(first)};
            }
        }
    }
    return std::nullopt;
}

}  // namespace kestrin::game
