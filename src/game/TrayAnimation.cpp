/*
 * Picks the next tray picture for two timed runs and a random icon walk. Both runs keep frame and
 * time between ticks. The tick that finds time at kRunLength or more reports stop and zeroes time
 * for the next run.
 */
#include "game/TrayAnimation.h"

#include <algorithm>
#include <limits>

namespace kestrin::game {
namespace {

constexpr int kRunLength = 10000;
constexpr int kSleepFrames = 4;
constexpr int kSleepFrameInterval = 300;
constexpr int kSleepBoardInterval = 600;
constexpr int kWaitFrames = 8;

// The counted time is 16-bit; an unusually long interval saturates instead of wrapping
// into a run that would never end.
int16_t addTime(int16_t time, int interval)
{
    const int sum = std::clamp(int(time) + interval, int(std::numeric_limits<int16_t>::min()),
                               int(std::numeric_limits<int16_t>::max()));
    return static_cast<int16_t>(sum);
}

}  // namespace

SleepAnimation::Step SleepAnimation::tick()
{
    Step step{};
    if (frame >= kSleepFrames) {
        frame = 0;
        step.picture = -1;
        step.interval = kSleepBoardInterval;
    } else {
        step.interval = kSleepFrameInterval;
        step.picture = frame;
        ++frame;
    }
    // From zero, 29 ticks bring time to 10200 (five rounds of 1800, then four frames of 300), so
    // the 30th stops.
    if (time < kRunLength) {
        time = addTime(time, step.interval);
    } else {
        step.stop = true;
        step.interval = 0;
        time = 0;
    }
    return step;
}

WaitAnimation::Step WaitAnimation::tick(int currentInterval)
{
    Step step{};
    if (frame >= kWaitFrames)
        frame = 0;
    step.picture = frame;
    ++frame;
    if (time < kRunLength) {
        time = addTime(time, currentInterval);
    } else {
        step.stop = true;
        // Only time restarts; frame stays, so the next run goes on from the following picture.
        time = 0;
    }
    return step;
}

std::optional<int> animateScanIcon(int current, const std::function<int(int)>& draw)
{
    if (current < 0 || current > 4)
        return std::nullopt;
    if (current == 0)
        return draw(4) + 1;
    const int opposite = (current + 1) % 4 + 1;  // 1<->3, 2<->4
    // Staying on current or going back to 0 is allowed; only the opposite is drawn again.
    int next = draw(5);
    while (next == opposite)
        next = draw(5);
    return next;
}

}  // namespace kestrin::game
