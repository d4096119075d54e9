#pragma once
/// What the new-game dialogs and the invitation hand to the session: the values the player
/// gave, and nothing of the dialogs themselves.

#include <QString>

#include <optional>

namespace kestrin::session {

/// Two players on one computer.
struct LocalGameRequest {
    QString player1Name;
    QString player2Name;
};

/// A game by mail, challenged from here.
struct MailGameRequest {
    QString playerName;
    QString opponentAddress;
    /// What the first mail says beside the game; nothing: the player left the message as it was.
    std::optional<QString> firstMessage;
};

/// The invited player's yes: their name and the inviting player's address.
struct InvitationAnswer {
    QString playerName;
    QString opponentAddress;
};

}  // namespace kestrin::session
