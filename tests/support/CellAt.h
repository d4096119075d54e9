#pragma once
// Cells named by index, as the tests' tables write them, and printed by index when a check fails.

#include <optional>
#include <ostream>

#include "game/Cell.h"

namespace kestrin::game {

/// The cell at an index the test knows to be on the board; any other index throws.
inline Cell cellAt(int index) { return Cell::fromIndex(index).value(); }

/// The index of the cell the code under test gave, if it gave one.
inline std::optional<int> indexOf(std::optional<Cell> cell)
{
    return cell ? std::optional<int>(cell->index()) : std::nullopt;
}

inline void PrintTo(Cell cell, std::ostream* out) { *out << "cell " << cell.index(); }

}  // namespace kestrin::game
