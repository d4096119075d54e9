#pragma once
/// The questions the game asks the player, as the window's code names them.

#include <session/Prompt.h>

namespace kestrin::window {
using session::Prompt;
}  // namespace kestrin::window
