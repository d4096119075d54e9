#include "Shapes.h"

#include <array>

namespace kestrin::computer::shapes {
namespace {

using lines::kCells;
using lines::other;
using lines::Position;

// By the stones a window already holds: building on one's own, taking one from the opponent.
// A window of four is a five to make or to stop, above everything else.
constexpr std::array<int, 5> kBuild{1, 12, 120, 2000, 200000};
constexpr std::array<int, 5> kTake{0, 8, 90, 1400, 100000};

}  // namespace

int moveValue(const Position& position, int cell, int side)
{
    const lines::Tables& t = lines::tables();
    int value = 0;
    for (int i = 0; i < t.windowCount[std::size_t(cell)]; ++i) {
        const int w = t.windowsOf[std::size_t(cell)][std::size_t(i)];
        const int own = position.count(w, side), theirs = position.count(w, other(side));
        if (theirs == 0)
            value += kBuild[std::size_t(own)];
        else if (own == 0)
            value += kTake[std::size_t(theirs)];
    }
    return value;
}

int evaluate(const Position& position, int side)
{
    return position.worthToMove(side) - position.worthWaiting(other(side));
}

int doubleFourCells(Position& position, int side, int* out, int max)
{
    int found = 0;
    int wins[2];
    for (int cell = 0; cell < kCells && found < max; ++cell) {
        // Two cells to make five from one stone need at least one window it turns into a four.
        if (!position.empty(cell) || position.foursMadeBy(cell, side) == 0)
            continue;
        position.play(cell, side);
        if (position.winningCells(side, wins, 2) >= 2)
            out[found++] = cell;
        position.undo(cell);
    }
    return found;
}

}  // namespace kestrin::computer::shapes
