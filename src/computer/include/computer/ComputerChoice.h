#pragma once

#include <optional>

#include "game/Board.h"

namespace kestrin::computer {

/// The computer's (player 2's, blue) cell for this board, or nothing when no rule yields one.
///
/// Fixed pattern rules, no search and no randomness, so the same board always gives the same
/// cell. On `turnNumber` 1 the opening answers the human's first stone; otherwise the passes run
/// in order: own four, block four, block three, own three, block two, own two, any free
/// neighbour of an own stone. Cells are followed by index alone, so runs and neighbours wrap
/// across the left and right edges. A returned cell is always empty.
std::optional<game::Cell> chooseComputerCell(const game::Board& board, int turnNumber);

}  // namespace kestrin::computer
