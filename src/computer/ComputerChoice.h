#pragma once

#include <array>
#include <optional>
#include <string>

namespace kestrin::computer {

/// The board as the window holds it: one cell code per cell, index = 10 * row + column.
/// "" is empty, "1" the human's stone, "2" the computer's. Any other code (such as the
/// last-move marks "10"/"20", which a load normally turns back into "1"/"2") counts as a cell
/// that is taken but belongs to nobody's run: it is never chosen and never extends a run.
using BoardCells = std::array<std::string, 100>;

/// The computer's (player 2's) cell for this board, or nothing when no rule yields one.
///
/// Fixed pattern rules, no search and no randomness, so the same board always gives the same
/// cell. On `turnNumber` 1 the opening answers the human's first stone; otherwise the passes run
/// in order: own four, block four, block three, own three, block two, own two, any free
/// neighbour of an own stone. Cells are followed by index alone, so runs and neighbours wrap
/// across the left and right edges. A returned cell is always empty and in 0..99.
std::optional<int> chooseComputerCell(const BoardCells& cells, int turnNumber);

} // namespace kestrin::computer
