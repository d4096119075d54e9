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

std::optional<WinLine> findFiveInARow(const Cells& cells, int turnNumber)
{
    if (turnNumber < 5)
        return std::nullopt;

    // 0 for anything that is not a stone; the lowest odd code (the newest stone) is read
    // as the stone it stands for, every later one is not.
    std::array<int, kCellCount> owner{};
    bool normalised = false;
    for (std::size_t i = 0; i < owner.size(); ++i) {
        const std::string& code = cells[i];
        if (code == "1" || code == "2") {
            owner[i] = code[0] - '0';
        } else if (!code.empty() && !normalised) {
            normalised = true;
            if (code == "10" || code == "11")
                owner[i] = 1;
            else if (code == "20" || code == "22")
                owner[i] = 2;
        }
    }

    for (const Direction& d : kDirections) {
        for (int row = d.firstRow; row <= d.lastRow; ++row) {
            for (int column = d.firstColumn; column <= d.lastColumn; ++column) {
                const int s = 10 * row + column;
                const int who = owner[std::size_t(s)];
                if (who == 0)
                    continue;
                bool line = true;
                for (int k = 1; k < 5 && line; ++k)
                    line = owner[std::size_t(s + k * d.step)] == who;
                if (line)
                    return WinLine{s, s + 4 * d.step, who};
            }
        }
    }
    return std::nullopt;
}

}  // namespace kestrin::game
