#pragma once
// What a cell is worth to a side, and what a position is worth, from the windows of Lines.h:
// the shared measure of the Sound and Strongest levels. Internal to the computer library.

#include "Lines.h"

namespace kestrin::computer::shapes {

/// A stone of `side` on the empty `cell`: what it builds in the windows still open to `side`,
/// plus what it takes from the opponent in the windows open to them.
int moveValue(const lines::Position& position, int cell, int side);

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
