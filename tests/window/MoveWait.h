#pragma once
// The move a click asked for runs on after the click: the stone shows for a moment, then the
// game is saved and handed on. Tests that look at what follows wait for it here.

#include <session/GameSession.h>
#include <session/MoveStep.h>

#include <QtCore/qtestsupport_core.h>
#include <gtest/gtest.h>

namespace kestrin::window::testing {

/// Runs the event loop until no move is under way any more (the computer's answer in a Single
/// Player game included, unless it thinks in the background).
inline void waitForMove(session::GameSession& session)
{
    EXPECT_TRUE(QTest::qWaitFor(
        [&session] { return session.moveStep().phase() == session::MoveStep::Phase::Idle; }, 10000))
        << "the move is still under way";
}

}  // namespace kestrin::window::testing
