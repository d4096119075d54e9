#pragma once

#include <optional>

#include "game/Board.h"

namespace kestrin::game {

/// A five in a row: its lowest and highest cell, and the player (1 or 2) who owns it.
struct WinLine {
    Cell start;
    Cell end;
    int owner;
    bool operator==(const WinLine&) const = default;
};

/// The five-in-a-row search as the game does it: nothing before turn 5 (no player can have
/// five stones sooner); directions (column, row, down-right, down-left) and start cells in
/// that fixed order; the first line found is the one reported.
std::optional<WinLine> findFiveInARow(const Board& board, int turnNumber);

}  // namespace kestrin::game
