/*
 * Shrinks a label's font by quarter points until the text fits its box or the next step would pass
 * the smallest size, where text may still overflow.
 */
#include "window/app/FitText.h"

#include <QFontMetrics>
#include <QLabel>

namespace kestrin::window {
namespace {

bool fits(const QLabel& label, const QFont& font)
{
    const QRect box = label.contentsRect();
    const int flags = int(label.alignment()) | (label.wordWrap() ? Qt::TextWordWrap : 0);
    const QRect needed = QFontMetrics(font).boundingRect(box, flags, label.text());
    // Width counts even when wrapping: a long word is not broken.
    return needed.height() <= box.height() && needed.width() <= box.width();
}

}  // namespace

void fitText(QLabel& label, const QFont& font)
{
    QFont fitted = font;
    while (!fits(label, fitted) && fitted.pointSizeF() - 0.25 >= kSmallestFittedPointSize)
        fitted.setPointSizeF(fitted.pointSizeF() - 0.25);
    label.setFont(fitted);
}

}  // namespace kestrin::window
