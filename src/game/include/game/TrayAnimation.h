#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace kestrin::game {

/// Sleep animation of Tim_SlpIco: sleepIcon(0..3) for 300 ms each, then the plain board for
/// 600 ms, until 10000 ms have been counted. State carries over from run to run.
struct SleepAnimation {
    uint8_t frame = 0;  ///< next Ico_Sleep frame; 4: the plain board comes next
    int16_t time = 0;   ///< milliseconds counted so far
    struct Step {
        int picture;   ///< -1: main window icon, 0..3: sleepIcon(i)
        int interval;  ///< the timer's interval from now on: 300, 600, or 0 when stopped
        bool stop;     ///< switch the timer off
    };
    /// One tick. The step sets the timer's interval itself and counts that new interval, so
    /// the interval before the tick does not change the outcome.
    Step tick();
};

/// Wait animation of Tim_WaitIco: waitIcon(0..7) in turn until 10000 ms have been counted.
/// The frame is kept when a run ends, so the next run goes on with the next frame.
struct WaitAnimation {
    uint8_t frame = 0;  ///< next Ico_Wait frame
    int16_t time = 0;   ///< milliseconds counted so far
    struct Step {
        int picture;  ///< 0..7: waitIcon(i)
        bool stop;    ///< switch the timer off; its interval stays
    };
    /// One tick; currentInterval is the timer's interval, counted towards the 10000 ms.
    Step tick(int currentInterval);
};

/// Next scan-lens frame from `current`; nullopt when current > 4 (the caller reports it).
/// `draw(n)` returns a uniform integer in [0, n): the window seeds it from the clock.
/// From 0 the lens moves to 1..4; from 1..4 it moves anywhere in 0..4 except the diagonally
/// opposite frame (1<->3, 2<->4).
std::optional<int> animateScanIcon(int current, const std::function<int(int)>& draw);

}  // namespace kestrin::game
