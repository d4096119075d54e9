#include "window/board/Pause.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace kestrin::window {

void pause(double seconds)
{
    // A local event loop ended by a timer: the window paints and takes input meanwhile, and
    // the processor rests instead of polling.
    QElapsedTimer clock;
    clock.start();
    const qint64 wait = static_cast<qint64>(seconds * 1000.0);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // The loop may also end early (the program quitting): wait out what is left.
    for (qint64 left = wait; left > 0; left = wait - clock.elapsed()) {
        timer.start(static_cast<int>(left));
        loop.exec();
    }
}

}  // namespace kestrin::window
