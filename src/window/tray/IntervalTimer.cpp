/*
 * Runs a QTimer only while it is enabled and its interval is above zero; both setters end in
 * update(), which applies that rule again.
 */
#include "window/tray/IntervalTimer.h"

namespace kestrin::window {

IntervalTimer::IntervalTimer(const QString& name, int interval, bool enabled, QObject* parent)
    : QObject(parent), m_interval(interval), m_enabled(enabled)
{
    setObjectName(name);
    connect(&m_timer, &QTimer::timeout, this, &IntervalTimer::timeout);
    update();
}

void IntervalTimer::setInterval(int ms)
{
    m_interval = ms < 0 ? 0 : ms;
    update();
}

void IntervalTimer::setEnabled(bool on)
{
    m_enabled = on;
    update();
}

void IntervalTimer::update()
{
    // start() on a running timer begins the count again, even with an unchanged interval.
    if (m_enabled && m_interval > 0)
        m_timer.start(m_interval);
    else
        m_timer.stop();
}

}  // namespace kestrin::window
