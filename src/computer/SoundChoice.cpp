#include "computer/SoundChoice.h"

#include "Lines.h"
#include "Shapes.h"

#include <array>

namespace kestrin::computer {
namespace {

using lines::kCells;
using lines::other;
using lines::Position;

constexpr int kCentre = 44;

// Of `cells`, the one where a stone of `side` is worth most (the lowest index on a tie).
int bestOf(const Position& position, const int* cells, int count, int side)
{
    int best = cells[0], bestValue = -1;
    for (int i = 0; i < count; ++i) {
        if (const int value = shapes::moveValue(position, cells[i], side); value > bestValue) {
            best = cells[i];
            bestValue = value;
        }
    }
    return best;
}

// The opponent's threats the block leaves: their cells for an open or double four.
int threatsLeft(Position& position, int block, int side)
{
    std::array<int, kCells> cells;
    position.play(block, side);
    const int left = shapes::doubleFourCells(position, other(side), cells.data(), kCells);
    position.undo(block);
    return left;
}

}  // namespace

std::optional<game::Cell> chooseSoundCell(const game::Board& board, game::Stone own)
{
    Position position(board);
    if (position.stones() == kCells)
        return std::nullopt;
    if (position.stones() == 0)
        return game::Cell::fromIndex(kCentre);
    const int me = lines::sideOf(own), them = other(me);
    std::array<int, kCells> cells;

    // A five, else stop theirs.
    if (position.winningCells(me, cells.data(), 1) > 0)
        return game::Cell::fromIndex(cells[0]);
    if (const int n = position.winningCells(them, cells.data(), kCells); n > 0)
        return game::Cell::fromIndex(bestOf(position, cells.data(), n, me));

    // An open or double four wins next move.
    if (const int n = shapes::doubleFourCells(position, me, cells.data(), kCells); n > 0)
        return game::Cell::fromIndex(bestOf(position, cells.data(), n, me));

    // Their threes, straight or broken: every cell where they would make an open or double four
    // is a threat. Of the cells near stones, block with the one that leaves the fewest.
    if (const int threats = shapes::doubleFourCells(position, them, cells.data(), kCells); threats > 0) {
        int best = cells[0], fewest = kCells + 1, bestValue = -1;
        for (int cell = 0; cell < kCells; ++cell) {
            if (!position.empty(cell) || position.neighbours(cell) == 0)
                continue;
            const int left = threatsLeft(position, cell, me);
            const int value = shapes::moveValue(position, cell, me);
            if (left < fewest || (left == fewest && value > bestValue)) {
                best = cell;
                fewest = left;
                bestValue = value;
            }
        }
        return game::Cell::fromIndex(best);
    }

    // Otherwise build: the cell worth most for its own fours and threes and against theirs.
    int n = 0;
    for (int cell = 0; cell < kCells; ++cell) {
        if (position.empty(cell) && position.neighbours(cell) > 0)
            cells[std::size_t(n++)] = cell;
    }
    return game::Cell::fromIndex(bestOf(position, cells.data(), n, me));
}

}  // namespace kestrin::computer
