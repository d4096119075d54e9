#pragma once
#include <QObject>
#include <QTimer>

namespace kestrin::window {

/// A timer that ticks only while it is switched on and its interval is above 0, so that other
/// code can stop it by either means and read the interval as state (the reply scan's interval
/// says whether a game is waiting).
class IntervalTimer : public QObject {
    Q_OBJECT
public:
    explicit IntervalTimer(const QString& name, int interval, bool enabled, QObject* parent = nullptr);

    int interval() const { return m_interval; }
    /// Setting the interval restarts the count, as a change of interval does.
    void setInterval(int ms);
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool on);
    /// True while ticks are being delivered.
    bool isTicking() const { return m_timer.isActive(); }

signals:
    /// One tick.
    void timeout();

private:
    void update();

    QTimer m_timer;
    int m_interval;
    bool m_enabled;
};

}  // namespace kestrin::window
