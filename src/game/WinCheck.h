#pragma once

#include <optional>

#include "game/Board.h"

namespace kestrin::game {

/// A five in a row: its lowest and highest cell index, and the player (1 or 2) who owns it.
struct WinLine {
    int start;
    int end;
    int owner;
    bool operator==(const WinLine&) const = default;
};

/// The five-in-a-row search exactly as the game does it (nothing before turn 5; the lowest
/// cell whose code is not "", "1", "2" is normalised for the search; directions and start
/// cells in the fixed order; first line wins). Only stones make a line: codes that are no
/// cell code never do.
std::optional<WinLine> findFiveInARow(const Cells& cells, int turnNumber);

}  // namespace kestrin::game
