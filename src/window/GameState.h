#pragma once
/// The game state that every part of the program shares: one instance, held by the main
/// window. The game status, the cell codes and the last help code live in control tags.

#include <cstdint>
#include <QString>

namespace kestrin::window {

struct GameState {
    uint8_t CurrentPlayer = 0;   ///< 1 red (moves first) or 2 blue
    uint8_t TurnNumber = 0;      ///< goes up when player 2 completes a move
    QString Player1Name;
    QString Player2Name;
    QString GameStartTime;       ///< identifies a Mail game; empty for Local games
    uint8_t GameStyle = 0;       ///< 0 Mail, 1 Local, 2 Single Player
    uint8_t StoneCount = 0;      ///< occupied cells counted at the last save
    QString UserName;            ///< the local player's own name
};

}  // namespace kestrin::window
