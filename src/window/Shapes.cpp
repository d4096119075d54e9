/*
 * Draws the two overlay shapes of the board, a circle and a line, as see-through child widgets.
 * Each paints its outline twice, a wider dark stroke first and the coloured one over it, so the
 * order of the strokes matters.
 */
#include "window/Shapes.h"

#include <QPainter>

namespace kestrin::window {

CircleShape::CircleShape(const QString& name, QColor color, int borderWidth, QWidget* parent)
    : QWidget(parent), m_color(color), m_borderWidth(borderWidth)
{
    setObjectName(name);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void CircleShape::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on its path, so the circle is drawn in by half the width, 1.5 for a width
    // of 3, to keep the coloured stroke inside the widget.
    const qreal half = m_borderWidth / 2.0;
    // A faint dark rim under the outline keeps it readable on light wood and on stones.
    p.setPen(QPen(QColor(60, 40, 0, 110), m_borderWidth + 1.5));
    p.drawEllipse(QRectF(rect()).adjusted(half, half, -half, -half));
    p.setPen(QPen(m_color, m_borderWidth));
    p.drawEllipse(QRectF(rect()).adjusted(half, half, -half, -half));
}

LineShape::LineShape(const QString& name, QColor color, int borderWidth, QWidget* parent)
    : QWidget(parent), m_color(color), m_borderWidth(borderWidth)
{
    setObjectName(name);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    // The size is taken once, so the parent needs its final size before this runs. Sitting at the
    // parent's origin lets setLine use the parent's coordinates unchanged.
    if (parent)
        setGeometry(parent->rect());
}

void LineShape::setLine(int x1, int y1, int x2, int y2)
{
    m_line = QLine(x1, y1, x2, y2);
    update();
}

void LineShape::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(70, 50, 0, 120), m_borderWidth + 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(m_line);
    p.setPen(QPen(m_color, m_borderWidth, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(m_line);
}

}  // namespace kestrin::window
