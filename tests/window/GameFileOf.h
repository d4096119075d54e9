#pragma once
// Game files for the window tests, as a save leaves them.

#include "game/GameFile.h"

#include <cstdint>
#include <string>

namespace kestrin::window::testing {

/// A game file with the given turn, player to move, names and style, and an empty board.
inline game::GameFileContents gameFileOf(uint8_t turn, uint8_t player, const std::string& p1, const std::string& p2,
                                         uint8_t style)
{
    game::GameFileContents f;
    f.turnNumber = turn;
    f.currentPlayer = player;
    f.player1Name = p1;
    f.player2Name = p2;
    f.gameStyle = style;
    return f;
}

}  // namespace kestrin::window::testing
