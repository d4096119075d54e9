#include "computer/ComputerChoice.h"

#include <array>

namespace kestrin::computer {
namespace {

using game::Board;
using game::Cell;
using game::Stone;

constexpr int kCells = game::kCellCount;
constexpr Stone kHuman = Stone::Red;
constexpr Stone kOwn = Stone::Blue;

bool onBoard(int index) { return game::isCell(index); }

Stone at(const Board& board, int index) { return board[std::size_t(index)]; }

bool isEmptyCell(const Board& board, int index) { return onBoard(index) && at(board, index) == Stone::Empty; }

std::optional<Cell> opening(const Board& cells)
{
    for (int index = 0; index < kCells; ++index) {
        if (at(cells, index) == Stone::Empty)
            continue;
        // Diagonally opposite within the centre block of four; anything else gets 45.
        int reply = 45;
        switch (index) {
        case 44:
            reply = 55;
            break;
        case 45:
            reply = 54;
            break;
        case 54:
            reply = 45;
            break;
        case 55:
            reply = 44;
            break;
        default:
            break;
        }
        // With one stone on the board the reply is always free; a file that claims turn 1 with
        // more stones may not be, and a taken cell cannot be played anyway.
        if (at(cells, reply) != Stone::Empty)
            return std::nullopt;
        return Cell::fromIndex(reply);
    }
    return std::nullopt;
}

struct RunPass {
    Stone anchor;  // the stone every run cell must hold
    int length;
    int antiDiagonalStep;  // +9 walks down from the top stone, -9 up from the bottom one
};

// Passes 1 to 6, in the order they are tried.
constexpr std::array<RunPass, 6> kRunPasses{{
    {kOwn, 4, 9},
    {kHuman, 4, 9},
    {kHuman, 3, 9},
    {kOwn, 3, -9},
    {kHuman, 2, -9},
    {kOwn, 2, -9},
}};

std::optional<Cell> runEnd(const Board& cells, const RunPass& pass)
{
    const std::array<int, 4> steps{10, 1, 11, pass.antiDiagonalStep};
    for (int anchor = 0; anchor < kCells; ++anchor) {
        if (at(cells, anchor) != pass.anchor)
            continue;
        for (int step : steps) {
            bool isRun = true;
            for (int k = 1; k < pass.length && isRun; ++k) {
                const int cell = anchor + k * step;
                isRun = onBoard(cell) && at(cells, cell) == pass.anchor;
            }
            if (!isRun)
                continue;
            if (const int forward = anchor + pass.length * step; isEmptyCell(cells, forward))
                return Cell::fromIndex(forward);
            if (const int backward = anchor - step; isEmptyCell(cells, backward))
                return Cell::fromIndex(backward);
        }
    }
    return std::nullopt;
}

std::optional<Cell> freeNeighbour(const Board& cells)
{
    constexpr std::array<int, 8> kOrder{10, -10, 11, -11, 9, -9, 1, -1};
    for (int anchor = 0; anchor < kCells; ++anchor) {
        if (at(cells, anchor) != kOwn)
            continue;
        for (int offset : kOrder) {
            if (isEmptyCell(cells, anchor + offset))
                return Cell::fromIndex(anchor + offset);
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<Cell> chooseComputerCell(const Board& cells, int turnNumber)
{
    if (turnNumber == 1)
        return opening(cells);
    for (const RunPass& pass : kRunPasses) {
        if (auto cell = runEnd(cells, pass))
            return cell;
    }
    return freeNeighbour(cells);
}

}  // namespace kestrin::computer
