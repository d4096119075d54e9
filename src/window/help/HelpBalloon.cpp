#include "window/help/HelpBalloon.h"

#include "window/board/Artwork.h"
#include "window/app/GameWindow.h"
#include "window/app/ScreenPlacement.h"
#include "window/app/Twips.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace kestrin::window {

QPixmap helpFormPicture()
{
    const QSize size(px(7275), px(1365));
    QPixmap pm = artwork::canvas(size);
    pm.fill(QColor(192, 192, 192));
    QPainter p(&pm);
    const QRect r(QPoint(), size);
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, QColor(214, 214, 214));
    g.setColorAt(1, QColor(184, 184, 184));
    p.fillRect(r, g);
    // A classic raised edge, so the balloon reads as part of the board's panel.
    p.setPen(Qt::white);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(QColor(64, 64, 64));
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
    p.setPen(QColor(128, 128, 128));
    p.drawLine(r.left() + 1, r.bottom() - 1, r.right() - 1, r.bottom() - 1);
    p.drawLine(r.right() - 1, r.top() + 1, r.right() - 1, r.bottom() - 1);
    // A sunken well for the text.
    const QRect well = r.adjusted(6, 10, -6, -6);
    p.setPen(QColor(150, 150, 150));
    p.drawLine(well.topLeft(), well.topRight());
    p.drawLine(well.topLeft(), well.bottomLeft());
    p.setPen(QColor(235, 235, 235));
    p.drawLine(well.bottomLeft(), well.bottomRight());
    p.drawLine(well.topRight(), well.bottomRight());
    // A faint stone with a question mark at the right, behind the text.
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(0.18);
    const QRect mark(r.right() - 44, r.bottom() - 42, 34, 34);
    p.drawPixmap(mark, artwork::stone(2, false));
    p.setOpacity(0.3);
    // The question mark is drawn, not set in a font: a face and size of its own would cost
    // every start with help on a font look-up and load for one faint glyph.
    QPen pen(Qt::white, 4.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    const QPointF c = QRectF(mark).center();
    QPainterPath hook;
    hook.arcMoveTo(QRectF(c.x() - 6, c.y() - 13, 12, 12), 160);
    hook.arcTo(QRectF(c.x() - 6, c.y() - 13, 12, 12), 160, -250);
    hook.quadTo(QPointF(c.x(), c.y() - 0.5), QPointF(c.x(), c.y() + 3));
    p.drawPath(hook);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(c.x(), c.y() + 9.5), 2.6, 2.6);
    return pm;
}

QString HelpBalloon::welcomeText()
{
    return tr("Welcome to Kestrin' In this box context sensitive help is displayed when you move the mouse "
              "pointer over different items. To disable this help box click the 'Options' button and then set "
              "Help Text to 'Off'. Hope you enjoy our game!");
}

HelpBalloon::HelpBalloon(QWidget& window, QLabel& helpStrip)
    : QWidget(&window, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus), m_window(window),
      m_helpStrip(helpStrip), m_picture(helpFormPicture())
{
    setObjectName(QStringLiteral("HelpForm"));
    setWindowTitle(tr("Kestrin' - Help"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(px(7275), px(1365));
    setFont(window.font());

    m_textLabel = new QLabel(welcomeText(), this);
    m_textLabel->setObjectName(QStringLiteral("Label1"));
    m_textLabel->setGeometry(twipsRect(180, 240, 6945, 975));
    m_textLabel->setWordWrap(true);
    m_textLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A dark green: the help is body text, 4.5:1 at least against the balloon's grey.
    QPalette pal = m_textLabel->palette();
    pal.setColor(QPalette::WindowText, QColor(0, 80, 0));
    m_textLabel->setPalette(pal);
    // The strip along the main window's bottom edge shows only with this window.
    m_helpStrip.setPixmap(m_picture);
    place();
}

void HelpBalloon::setText(const QString& text)
{
    // The window keeps its size: a text too long for the program's size steps down, never
    // below 7 points, rather than be cut at the bottom.
    QFont f = m_window.font();
    const QRect room = m_textLabel->contentsRect();
    while (f.pointSizeF() > 7.0 &&
           QFontMetrics(f).boundingRect(room, int(m_textLabel->alignment()) | Qt::TextWordWrap, text).height() >
               room.height())
        f.setPointSizeF(f.pointSizeF() - 0.25);
    m_textLabel->setFont(f);
    m_textLabel->setText(text);
}

void HelpBalloon::place()
{
    const QRect main = m_window.frameGeometry();
    QPoint below(main.left(), main.top() + main.height() - px(80));
    // Where the screen ends below the window, the balloon goes above it.
    if (below.y() + height() > availableAreaAt(main.center(), &m_window).bottom() + 1)
        below.setY(main.top() - height());
    moveInsideScreen(*this, below);
}

void HelpBalloon::showEvent(QShowEvent* event)
{
    // The balloon never becomes the active window, so what its activation does happens as it
    // shows: the strip at the main window's bottom edge, and the place below it.
    m_helpStrip.show();
    place();
    setFixedWidth(m_window.width());
    QWidget::showEvent(event);
}

void HelpBalloon::changeEvent(QEvent* event)
{
    // Where the window system activates it anyway, the focus goes straight back.
    if (event->type() == QEvent::ActivationChange && QApplication::activeWindow() == this && m_window.isVisible())
        m_window.activateWindow();
    QWidget::changeEvent(event);
}

void HelpBalloon::paintEvent(QPaintEvent*) { QPainter(this).drawPixmap(0, 0, m_picture); }

}  // namespace kestrin::window
