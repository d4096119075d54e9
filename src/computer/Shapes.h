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

}  // namespace kestrin::computer::shapes
