/*
 * Keeps a window on one screen: the available area is looked up first, then the wanted corner is
 * clamped to it.
 */
#include "window/app/ScreenPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace kestrin::window {

QPoint insideArea(const QRect& area, QPoint wanted, QSize size)
{
    if (area.isEmpty())
        return wanted;
    // QRect::right() is left + width - 1, hence the + 1: in an area from 0 to 1919, a 400-wide
    // window wanted at 1800 lands at 1520. An oversized window keeps the left edge, as max comes
    // last.
    const int x = std::max(area.left(), std::min(wanted.x(), area.right() + 1 - size.width()));
    const int y = std::max(area.top(), std::min(wanted.y(), area.bottom() + 1 - size.height()));
    return {x, y};
}

QRect availableAreaAt(QPoint point, const QWidget* window)
{
    const QScreen* screen = QGuiApplication::screenAt(point);
    // screenAt() gives null for a point that lies on no screen.
    if (!screen && window)
        screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void moveInsideScreen(QWidget& window, QPoint wanted)
{
    // The frame counts: a window manager's title bar must not go off the top either.
    const QSize frame = window.frameGeometry().size().expandedTo(window.size());
    window.move(insideArea(availableAreaAt(wanted, &window), wanted, frame));
}

}  // namespace kestrin::window
