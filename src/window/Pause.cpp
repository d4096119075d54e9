/*
 * Waits in a busy loop that keeps processing events, so other handlers can run before it returns.
 */
#include "window/Pause.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace kestrin::window {

void Pause(double seconds)
{
    QElapsedTimer clock;
    clock.start();
    const qint64 wait = static_cast<qint64>(seconds * 1e9);
    while (clock.nsecsElapsed() < wait)
        QCoreApplication::processEvents();
}

}  // namespace kestrin::window
