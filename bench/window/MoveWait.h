#pragma once
// The click's move runs on through the event loop (the stone shows a moment before the save):
// each measured move ends when the board takes a move again.

#include <session/GameSession.h>
#include <session/MoveStep.h>

#include <QEventLoop>

inline void waitForMove(kestrin::session::GameSession& session)
{
    using kestrin::session::MoveStep;
    while (session.moveStep().phase() != MoveStep::Phase::Idle) {
        QEventLoop loop;
        QObject::connect(&session.moveStep(), &MoveStep::phaseChanged, &loop, [&loop](MoveStep::Phase phase) {
            if (phase == MoveStep::Phase::Idle)
                loop.quit();
        });
        loop.exec();
    }
}
