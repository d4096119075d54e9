#pragma once
// The mail a window asked for runs on the mail runner's worker; tests wait for its answers as
// the program's own event loop would run them.

#include "RunEvents.h"
#include "session/MoveMailing.h"
#include "session/ReplyScan.h"
#include "window/app/GameWindow.h"

#include <chrono>

namespace kestrin::window::testing {

/// Runs the window's events until the mail asked for has been answered and dealt with: the
/// move's mailing, the scan's tick and every request of the session's mail runner.
inline bool mailSettled(GameWindow& game)
{
    using namespace std::chrono_literals;
    return kestrin::testing::runEventsUntil(
        [&game] {
            const mail::MailRunner* runner = game.session().mailRunner();
            return !game.moveMailing().running() && !game.replyScan().tickUnderWay() &&
                   (!runner || !runner->busy());
        },
        10s);
}

}  // namespace kestrin::window::testing
