#pragma once

#include <string>

namespace kestrin::game {

/// Caption of Lbl_Player: "It is X' turn" / "It is your turn" / "It is Xs' turn".
/// A name ending in "s" or "S" takes the bare apostrophe; "You" reads "your" only with allowYou.
std::string turnLabelText(const std::string& name, bool allowYou);

/// name + "' E-Mail address:" or name + "s' E-Mail address:" (same ending rule).
std::string addressCaption(const std::string& name);

/// Caption of Lbl_Turn: "Turn# " and the turn number.
std::string turnCounterText(int turnNumber);

/// Caption of Lbl_Player while a mailed move waits for the reply of `name`.
std::string awaitedText(const std::string& name);

/// What Label1 says about the game: the rule while it runs, or how it ended.
enum class StatusKind {
    Rule,  ///< a game runs (and before any game)
    Won,   ///< the winner is named
    Draw,  ///< a drawn game was loaded or played out on one computer
    Tie,   ///< a mailed move filled the board
};

/// Caption of Label1. `winner` is read only for Won: "You" reads "You have won!".
std::string statusText(StatusKind kind, const std::string& winner = {});

}  // namespace kestrin::game
