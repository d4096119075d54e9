#pragma once
#include <QColor>
#include <QLine>
#include <QWidget>

namespace kestrin::window {

/// A circle outline (the hover marker). Lets the mouse through to the cell below.
class CircleShape : public QWidget {
    Q_OBJECT
public:
    CircleShape(const QString& name, QColor color, int borderWidth, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
    int m_borderWidth;
};

/// A straight line between two points of its parent (the win line). It covers the parent and
/// lets the mouse through.
class LineShape : public QWidget {
    Q_OBJECT
public:
    LineShape(const QString& name, QColor color, int borderWidth, QWidget* parent);

    int X1() const { return m_line.x1(); }
    int Y1() const { return m_line.y1(); }
    int X2() const { return m_line.x2(); }
    int Y2() const { return m_line.y2(); }
    void setLine(int x1, int y1, int x2, int y2);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
    int m_borderWidth;
    QLine m_line;
};

}  // namespace kestrin::window
