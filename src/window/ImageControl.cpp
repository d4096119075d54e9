/*
 * Implements a picture label that reports clicks and pointer movement by index. A press is
 * remembered in m_pressed and the release decides whether it was a click; painting is done here
 * instead of by QLabel.
 */
#include "window/ImageControl.h"

#include <QMouseEvent>
#include <QPainter>

namespace kestrin::window {

ImageControl::ImageControl(const QString& arrayName, int index, QWidget* parent)
    : QLabel(parent), m_index(index)
{
    setObjectName(QStringLiteral("%1(%2)").arg(arrayName).arg(index));
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setMouseTracking(true);
}

// The index stays -1, and the signals carry that value.
ImageControl::ImageControl(const QString& name, QWidget* parent) : QLabel(parent)
{
    setObjectName(name);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setMouseTracking(true);
}

void ImageControl::setPictureFrom(const ImageControl& other)
{
    if (other.hasPicture())
        setPixmap(other.pixmap());
    else
        clear();
}

void ImageControl::mousePressEvent(QMouseEvent* event)
{
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void ImageControl::mouseReleaseEvent(QMouseEvent* event)
{
    // Qt sends the release to the pressed widget even when the pointer has left it, hence the
    // position test. Pressing another button in between also cancels the click.
    const bool click = m_pressed && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (click)
        emit clicked(m_index);
}

void ImageControl::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    emit mouseMoved(m_index);
}

}  // namespace kestrin::window

namespace kestrin::window {

void ImageControl::paintEvent(QPaintEvent*)
{
    // QLabel would draw a disabled picture greyed out.
    const QPixmap picture = pixmap();
    if (!picture.isNull())
        QPainter(this).drawPixmap(0, 0, picture);
}

}  // namespace kestrin::window
