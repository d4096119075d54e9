#include "game/TurnText.h"

namespace kestrin::game {
namespace {

// Exact, case-sensitive test of the last character; "s" is ASCII, so a UTF-8 name's last
// byte is enough.
bool endsInS(const std::string& name) { return !name.empty() && (name.back() == 's' || name.back() == 'S'); }

std::string possessive(const std::string& name) { return endsInS(name) ? name + "'" : name + "s'"; }

}  // namespace

std::string turnLabelText(const std::string& name, bool allowYou)
{
    if (!endsInS(name) && allowYou && name == "You")
        return "It is your turn";
    return "It is " + possessive(name) + " turn";
}

std::string addressCaption(const std::string& name) { return possessive(name) + " E-Mail address:"; }

std::string turnCounterText(int turnNumber) { return "Turn# " + std::to_string(turnNumber); }

std::string awaitedText(const std::string& name) { return "Awaiting the next move from " + name; }

std::string statusText(StatusKind kind, const std::string& winner)
{
    switch (kind) {
    case StatusKind::Won:
        // Only the exact name of the Single Player's side is spoken to.
        if (winner == "You")
            return "You have won! Press 'New' to play again.";
        return winner + " has won! Press 'New' to play again.";
    case StatusKind::Draw:
        return "The game is a Draw. Press 'New' to play again.";
    case StatusKind::Tie:
        return "The Game is a tie! Press 'New' to play again.";
    case StatusKind::Rule:
        break;
    }
    return "The first player to get 5 in a row wins.";
}

}  // namespace kestrin::game
