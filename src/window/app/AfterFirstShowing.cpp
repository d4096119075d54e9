/*
 * Runs work once from the event loop: after a shown window's first expose, after two seconds
 * without one, or on the next pass if there is nothing to wait for.
 */
#include "window/app/AfterFirstShowing.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <utility>

namespace kestrin::window {
namespace {

class AfterFirstShowing : public QObject {
public:
    // The window owns this object: work still pending when the window is destroyed never runs.
    AfterFirstShowing(QWidget& window, std::function<void()> work) : QObject(&window), m_work(std::move(work))
    {
        QWindow* handle = window.windowHandle();
        if (handle && window.isVisible() && !window.isMinimized() && !handle->isExposed()) {
            handle->installEventFilter(this);
            QTimer::singleShot(kLongestWait, this, &AfterFirstShowing::run);
        } else {
            QTimer::singleShot(0, this, &AfterFirstShowing::run);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            // The filter sees the expose before the window does, so the work waits a pass.
            QTimer::singleShot(0, this, &AfterFirstShowing::run);
        }
        return false;
    }

private:
    static constexpr int kLongestWait = 2000;

    void run()
    {
        if (!m_work)
            return;
        // Emptied first, so the other timer finds nothing, even in an event loop the work opens.
        const std::function<void()> work = std::exchange(m_work, nullptr);
        deleteLater();
        work();
    }

    std::function<void()> m_work;
};

}  // namespace

void afterFirstShowing(QWidget& window, std::function<void()> work) { new AfterFirstShowing(window, std::move(work)); }

}  // namespace kestrin::window
