#pragma once

namespace kestrin::window {

/// Waits at least `seconds` on a monotonic clock while the window keeps handling its events
/// (painting, input, timers), so a move shows its new stone before it is saved.
void pause(double seconds);

}  // namespace kestrin::window
