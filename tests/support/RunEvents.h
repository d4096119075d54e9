#pragma once
/// Runs the thread's events, as the program's own loop would, until `done` or `limit`.

#include <QCoreApplication>

#include <chrono>
#include <functional>
#include <thread>

namespace kestrin::testing {

inline bool runEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

}  // namespace kestrin::testing
