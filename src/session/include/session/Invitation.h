#pragma once
#include <QString>

namespace kestrin::session {

/// A Mail game's first file has been loaded: what the invitation dialog shows the invited
/// player, all of it plain text.
struct Invitation {
    QString inviterName;      ///< the player who started the game and moved first
    QString opponentAddress;  ///< the address the answer goes to, as the options hold it
    QString playerName;       ///< the invited player's own name, offered as the answer

    bool operator==(const Invitation&) const = default;
};

}  // namespace kestrin::session
