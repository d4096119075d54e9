#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <set>
#include <vector>

#include "game/TrayAnimation.h"

using namespace kestrin::game;

// From a fresh start: sleepIcon(0..3) at 300 ms and the board at 600 ms, in cycles, until
// the 30th tick shows the board and stops; the next run starts afresh.
TEST(TrayAnimation, SleepRunsThirtyTicksThenStops)
{
    SleepAnimation sleep;
    for (int run = 0; run < 2; ++run) {
        for (int tick = 1; tick <= 30; ++tick) {
            SCOPED_TRACE(testing::Message() << "run " << run << " tick " << tick);
            const auto step = sleep.tick();
            const int inCycle = (tick - 1) % 5;
            EXPECT_EQ(step.picture, inCycle == 4 ? -1 : inCycle);
            EXPECT_EQ(step.stop, tick == 30);
            EXPECT_EQ(step.interval, tick == 30 ? 0 : inCycle == 4 ? 600 : 300);
        }
        EXPECT_EQ(sleep.frame, 0);
        EXPECT_EQ(sleep.time, 0);
    }
}

// Stopped by someone else and started again, the animation goes on where it was.
TEST(TrayAnimation, SleepResumesFromItsFrameAndTime)
{
    SleepAnimation sleep;
    for (int tick = 0; tick < 7; ++tick)
        sleep.tick();
    EXPECT_EQ(sleep.frame, 2);
    EXPECT_EQ(sleep.time, 4 * 300 + 600 + 2 * 300);
    int ticks = 7;
    SleepAnimation::Step step{};
    do {
        step = sleep.tick();
        ++ticks;
        if (ticks == 8) {
            EXPECT_EQ(step.picture, 2);
        }
    } while (!step.stop);
    EXPECT_EQ(ticks, 30);
}

// Nine ticks at 1250 ms: frames 0..7 and 0 again, then stop; the frame is kept, so each
// run starts one frame on. An interrupted run counts on from where it was.
TEST(TrayAnimation, WaitRunsNineTicksAndKeepsItsFrame)
{
    WaitAnimation wait;
    for (int run = 0; run < 3; ++run) {
        for (int tick = 1; tick <= 9; ++tick) {
            SCOPED_TRACE(testing::Message() << "run " << run << " tick " << tick);
            const auto step = wait.tick(1250);
            EXPECT_EQ(step.picture, (run + tick - 1) % 8);
            EXPECT_EQ(step.stop, tick == 9);
            if (run == 1 && tick == 3) {
                EXPECT_EQ(wait.time, 3 * 1250);  // interrupted here: nothing is lost
            }
        }
        EXPECT_EQ(wait.frame, run + 1);
        EXPECT_EQ(wait.time, 0);
    }
}

// The 16-bit count must not wrap into a run that never ends.
TEST(TrayAnimation, LongIntervalsStillEndTheRun)
{
    WaitAnimation wait{0, 9000};
    EXPECT_FALSE(wait.tick(30000).stop);
    EXPECT_GE(wait.time, 10000);
    EXPECT_TRUE(wait.tick(30000).stop);

    SleepAnimation sleep{0, 9990};
    EXPECT_FALSE(sleep.tick().stop);
    EXPECT_TRUE(sleep.tick().stop);
}

TEST(TrayAnimation, ScanFollowsTheScriptedDraw)
{
    struct Case {
        int current;
        std::vector<int> draws;
        int expected;
        int range;
    };
    const Case cases[] = {
        {0, {0}, 1, 4}, {0, {3}, 4, 4},    {1, {0}, 0, 5}, {1, {4}, 4, 5},    {1, {3, 3, 2}, 2, 5}, {2, {4, 1}, 1, 5},
        {2, {2}, 2, 5}, {3, {1, 0}, 0, 5}, {3, {3}, 3, 5}, {4, {2, 4}, 4, 5}, {4, {1}, 1, 5},
    };
    for (const Case& c : cases) {
        std::deque<int> script(c.draws.begin(), c.draws.end());
        std::set<int> ranges;
        const auto next = animateScanIcon(c.current, [&](int n) {
            ranges.insert(n);
            const int r = script.front();
            script.pop_front();
            return r;
        });
        EXPECT_EQ(next, c.expected) << "from " << c.current;
        EXPECT_TRUE(script.empty()) << "from " << c.current;
        EXPECT_EQ(ranges, std::set<int>{c.range}) << "from " << c.current;
    }
    for (int bad : {5, 255}) {
        EXPECT_EQ(animateScanIcon(bad,
                                  [](int) -> int {
                                      ADD_FAILURE() << "no draw";
                                      return 0;
                                  }),
                  std::nullopt);
    }
}

// With a real random draw: the centre always moves away, the lens never jumps to the
// diagonally opposite frame, and every other frame is reached.
TEST(TrayAnimation, ScanNeverJumpsAcross)
{
    std::mt19937 rng(12345);
    auto draw = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    const int opposite[] = {-1, 3, 4, 1, 2};
    for (int current = 0; current <= 4; ++current) {
        std::set<int> seen;
        for (int i = 0; i < 500; ++i)
            seen.insert(*animateScanIcon(current, draw));
        std::set<int> expected = {0, 1, 2, 3, 4};
        expected.erase(current == 0 ? 0 : opposite[current]);
        EXPECT_EQ(seen, expected) << "from " << current;
    }
}
