#include "game/AboutAnimation.h"

namespace kestrin::game {
namespace {

constexpr int kLastFrame = 6;

}  // namespace

int AboutAnimation::tick()
{
    frame += reverse ? -1 : 1;
    // The turn is decided on the frame just reached, so each end shows once.
    if (frame == kLastFrame)
        reverse = true;
    else if (frame == 0)
        reverse = false;
    return frame;
}

}  // namespace kestrin::game
