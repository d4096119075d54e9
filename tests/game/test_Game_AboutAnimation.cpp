#include <gtest/gtest.h>

#include <vector>

#include "game/AboutAnimation.h"

using namespace kestrin::game;

// Back and forth through 0..6, each end shown once; a run picked up half-way goes on the way
// it was going.
TEST(AboutAnimation, RunsForwardsAndBackShowingEachEndOnce)
{
    struct Case {
        AboutAnimation from;
        std::vector<int> frames;
    };
    const Case cases[] = {
        {{}, {1, 2, 3, 4, 5, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6, 5}},
        {{4, true}, {3, 2, 1, 0, 1}},
        {{5, false}, {6, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.from.frame << (c.from.reverse ? " back" : " on"));
        AboutAnimation about = c.from;
        std::vector<int> shown;
        for (size_t i = 0; i < c.frames.size(); ++i)
            shown.push_back(about.tick());
        EXPECT_EQ(shown, c.frames);
        EXPECT_EQ(about.frame, c.frames.back());
    }
}
