#pragma once

#include <optional>

#include "game/Board.h"

namespace kestrin::computer {

/// The Sound level's cell for the player with stones `own`, or nothing on a full board.
///
/// No search, a fixed order of concerns: make five; stop the opponent's five; make an open or
/// double four; stop every open three (and broken three) the opponent could turn into one,
/// choosing the block that leaves them least; otherwise the cell that builds most of its own
/// fours and threes and takes most from the opponent's. Deterministic; five or more in a row
/// wins, with no wrapping across the board's edges.
std::optional<game::Cell> chooseSoundCell(const game::Board& board, game::Stone own);

}  // namespace kestrin::computer
