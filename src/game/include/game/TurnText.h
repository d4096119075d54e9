#pragma once

#include <string>

namespace kestrin::game {

/// Caption of Lbl_Player: "It is X' turn" / "It is your turn" / "It is Xs' turn".
/// A name ending in "s" or "S" takes the bare apostrophe; "You" reads "your" only with allowYou.
std::string TurnLabelText(const std::string& name, bool allowYou);

/// name + "' E-Mail address:" or name + "s' E-Mail address:" (same ending rule).
std::string AddressCaption(const std::string& name);

}  // namespace kestrin::game
