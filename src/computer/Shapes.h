#pragma once
// What a cell is worth to a side, and what a position is worth, from the windows of Lines.h:
// the shared measure of the Sound and Strongest levels. Internal to the computer library.

#include <array>

#include "Lines.h"

namespace kestrin::computer::shapes {

// By the stones a window already holds: building on one's own, taking one from the opponent.
// A window of four is a five to make or to stop, above everything else.
constexpr std::array<int, 5> kBuild{1, 12, 120, 2000, 200000};
constexpr std::array<int, 5> kTake{0, 8, 90, 1400, 100000};

/// A stone of `side` on the empty `cell`: what it builds in the windows still open to `side`,
/// plus what it takes from the opponent in the windows open to them. Inline: the search asks
/// it of every cell it orders.
inline int moveValue(const lines::Position& position, int cell, int side)
{
    const lines::Tables& t = lines::tables();
    int value = 0;
    for (int i = 0; i < t.windowCount[std::size_t(cell)]; ++i) {
        const int w = t.windowsOf[std::size_t(cell)][std::size_t(i)];
        const int own = position.count(w, side), theirs = position.count(w, lines::other(side));
        if (theirs == 0)
            value += kBuild[std::size_t(own)];
        else if (own == 0)
            value += kTake[std::size_t(theirs)];
    }
    return value;
}

/// The position for `side`, who is to move: its open windows less the opponent's, fuller
/// windows counting much more.
int evaluate(const lines::Position& position, int side);

/// Empty cells where a stone of `side` leaves two or more cells where it makes five (an open
/// four or a double four): a win next move unless the opponent wins first. Fills `out` with at
/// most `max` of them, returns how many.
int doubleFourCells(lines::Position& position, int side, int* out, int max);

/// After a stone of `side` on `cell`, when `side` had no five to make before it: the cells
/// where it makes five now (any new four runs through the cell), at most two, into `out`.
int fivesThrough(const lines::Position& position, int cell, int side, int* out);

/// Whether a stone of `side` on the empty `cell` makes a three (straight or broken) that leaves
/// a cell for an open or double four, `side` having no five to make.
bool makesThree(lines::Position& position, int cell, int side);

}  // namespace kestrin::computer::shapes
