#pragma once
/// Windows are placed inside the screen's available area (the screen less its panels) at any
/// scale: where the wanted place would put part of a window off the screen or under a panel,
/// the window is moved the least that brings it inside.

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace kestrin::window {

/// `wanted` moved the least so that a window of `size` lies inside `area`; a window larger than
/// the area keeps its top-left corner inside it.
QPoint insideArea(const QRect& area, QPoint wanted, QSize size);

/// The available area of the screen under `point`, else of `window`'s screen, else the primary.
QRect availableAreaAt(QPoint point, const QWidget* window);

/// Moves `window` to `wanted`, kept inside the available area of the screen there.
void moveInsideScreen(QWidget& window, QPoint wanted);

}  // namespace kestrin::window
