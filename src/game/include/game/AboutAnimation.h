#pragma once

namespace kestrin::game {

/// The about button's animation (timAbout): its frames 0..6 forwards, then back to 0, and
/// forwards again, one frame a tick.
struct AboutAnimation {
    int frame = 0;         ///< the frame shown
    bool reverse = false;  ///< running back towards 0
    /// One tick: the frame to show now.
    int tick();
};

}  // namespace kestrin::game
