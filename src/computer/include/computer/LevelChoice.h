#pragma once

#include <optional>

#include "computer/Level.h"
#include "computer/StrongSearch.h"
#include "game/Board.h"

namespace kestrin::computer {

/// The computer's (player 2's, blue) cell at `level`. Classic is exactly `chooseComputerCell`;
/// `limits` bound the Strongest level only.
std::optional<game::Cell> chooseCellAt(Level level, const game::Board& board, int turnNumber,
                                       const SearchLimits& limits = {});

/// The same for either colour, as a match between levels needs: Classic sees the board with the
/// colours swapped when it plays red, so that its rules read `own` as its own stones.
std::optional<game::Cell> chooseCellFor(Level level, const game::Board& board, game::Stone own, int turnNumber,
                                        const SearchLimits& limits = {});

}  // namespace kestrin::computer
