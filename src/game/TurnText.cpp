#include "game/TurnText.h"

namespace kestrin::game {
namespace {

// Exact, case-sensitive test of the last character; "s" is ASCII, so a UTF-8 name's last
// byte is enough.
bool endsInS(const std::string& name) { return !name.empty() && (name.back() == 's' || name.back() == 'S'); }

std::string possessive(const std::string& name) { return endsInS(name) ? name + "'" : name + "s'"; }

}  // namespace

std::string TurnLabelText(const std::string& name, bool allowYou)
{
    if (!endsInS(name) && allowYou && name == "You")
        return "It is your turn";
    return "It is " + possessive(name) + " turn";
}

std::string AddressCaption(const std::string& name) { return possessive(name) + " E-Mail address:"; }

}  // namespace kestrin::game
