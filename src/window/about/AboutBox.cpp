/*
 * Paints the about window's picture once, lays the version, contact, link and notice labels over
 * it, and opens the web page when the link is clicked. aboutBox() finds or creates the box under
 * its owner, and showAbout() centres it the first time and brings it to the front. A click on the
 * link reaches eventFilter(), which calls openWebPage(); that looks for a browser before handing
 * over the address and reports either failure through the prompt. The box hides itself as soon as
 * another window takes the focus.
 */
#include "window/about/AboutBox.h"

#include "window/app/ScreenPlacement.h"
#include "window/board/Artwork.h"
#include "window/dialogs/Prompt.h"
#include "window/app/Twips.h"

#include <kestrin/Version.h>
#include <QApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QScreen>
#include <QWindow>
#include <QStandardPaths>

#ifndef KESTRIN_WEB_PAGE
// A build may define this itself, but it must be a string literal, because webPageText() puts it
// inside QStringLiteral.
#define KESTRIN_WEB_PAGE "www.ambrel.example"
#endif
#ifndef KESTRIN_CONTACT
#define KESTRIN_CONTACT "kestrin@ambrel.example"
#endif
namespace kestrin::window {
namespace {

QLabel* aboutLabel(const QString& name, const QString& text, const QRect& where, const QString& color, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setGeometry(where);
    l->setWordWrap(true);
    // The transparent background lets the painted picture show through behind the text.
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color));
    return l;
}

}  // namespace

// Needs a running QGuiApplication, as every QPixmap does. The width and height come from twips,
// but the positions inside the picture are plain pixels, so a change of size moves the centred
// parts and leaves the stones where they are.
QPixmap aboutPicture()
{
    const QSize size(px(4800), px(3195));
    QPixmap pm = artwork::canvas(size);
    pm.fill(Qt::black);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // A soft glow behind the title, fading into the black.
    QRadialGradient glow(QPointF(size.width() * 0.5, 58), size.width() * 0.55);
    glow.setColorAt(0, QColor(40, 48, 90));
    glow.setColorAt(1, Qt::black);
    p.fillRect(QRect(0, 0, size.width(), 125), glow);

    // A diagonal five in a row of red stones among blue ones, struck through in yellow.
    const QPointF origin(18, 16);
    // Stones are 18 pixels wide, so a step of 19 leaves one pixel between neighbours. The
    // diagonal's stones start at x = 18, 37, 56, 75 and 94; the last ends at 112, just short of
    // the title box at 116.
    const double step = 19;
    // Column and row pairs. None has equal numbers, which keeps the blue stones off the red
    // diagonal.
    const int blues[][2] = {{1, 0}, {3, 1}, {0, 3}, {4, 2}, {2, 4}};
    for (const auto& b : blues)
        p.drawPixmap(QRectF(origin.x() + b[0] * step, origin.y() + b[1] * step, 18, 18).toRect(),
                     artwork::stone(2, false));
    for (int i = 0; i < 5; ++i)
        p.drawPixmap(QRectF(origin.x() + i * step, origin.y() + i * step, 18, 18).toRect(), artwork::stone(1, i == 4));
    p.setPen(QPen(QColor(255, 255, 0), 3, Qt::SolidLine, Qt::RoundCap));
    // Adding 9, half a stone, runs the line from centre to centre: (27, 25) to (103, 101).
    p.drawLine(origin + QPointF(9, 9), origin + QPointF(4 * step + 9, 4 * step + 9));

    // The name, in the board's red-to-blue.
    QFont title(QStringLiteral("serif"));
    title.setPixelSize(38);
    title.setBold(true);
    title.setItalic(true);
    p.setFont(title);
    const QRectF titleBox(116, 16, size.width() - 124, 54);
    // The faint white copy, two pixels down and right, has to be drawn first so that the coloured
    // name lies over it.
    p.setPen(QColor(255, 255, 255, 60));
    p.drawText(titleBox.translated(2, 2), Qt::AlignCenter, QStringLiteral("Kestrin'"));
    QLinearGradient ink(titleBox.topLeft(), titleBox.bottomLeft());
    ink.setColorAt(0, QColor(255, 90, 80));
    ink.setColorAt(1, QColor(90, 120, 255));
    // A pen made from a gradient brush colours the letters by their height in the box, red at the
    // top and blue at the bottom.
    p.setPen(QPen(QBrush(ink), 1));
    p.drawText(titleBox, Qt::AlignCenter, QStringLiteral("Kestrin'"));

    QFont sub(QStringLiteral("sans-serif"));
    sub.setPixelSize(11);
    sub.setItalic(true);
    p.setFont(sub);
    p.setPen(QColor(200, 200, 200));
    p.drawText(QRectF(116, 72, size.width() - 124, 18), Qt::AlignCenter,
               QCoreApplication::translate("AboutBox", "Five in a row, by mail or at home"));

    // A thin rule between the picture and the credits.
    QLinearGradient rule(0, 0, size.width(), 0);
    rule.setColorAt(0, Qt::black);
    rule.setColorAt(0.5, QColor(150, 150, 150));
    rule.setColorAt(1, Qt::black);
    p.fillRect(QRectF(10, 118, size.width() - 20, 1), rule);
    return pm;
}

QString AboutBox::webPageText() { return QStringLiteral(KESTRIN_WEB_PAGE); }

QUrl AboutBox::webPage()
{
    const QString text = webPageText();
    // Accepts an address typed without a scheme, as the default text is, and supplies http for it.
    return QUrl::fromUserInput(text);
}

// Lets openWebPage() tell a missing browser from a page that failed to open. An unset variable
// gives an empty name, which finds no program, so the search goes on to the list below.
bool browserAvailable()
{
    // What the desktop services look at to open a web page.
    for (const char* variable : {"DEFAULT_BROWSER", "BROWSER"})
        if (!QStandardPaths::findExecutable(qEnvironmentVariable(variable)).isEmpty())
            return true;
    for (const char* program :
         {"xdg-open", "x-www-browser", "sensible-browser", "gio", "kde-open", "firefox", "chromium", "google-chrome"})
        if (!QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty())
            return true;
    return false;
}

AboutBox::AboutBox(QWidget* owner, Prompt& prompt)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint), m_prompt(prompt), m_picture(aboutPicture())
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(tr("About Kestrin'"));
    setFixedSize(px(4800), px(3195));
    setFont(artwork::panelFont());

    m_version = aboutLabel(QStringLiteral("lblAbout(0)"), tr("Version %1 for Linux").arg(QString::fromLatin1(kVersion)),
                           twipsRect(105, 1935, 1410, 390), QStringLiteral("white"), this);
    // The contact line keeps its right edge; it reaches further left so an address fits on one line.
    m_contact = aboutLabel(QStringLiteral("Label2"), tr("Write to us:\n") + QStringLiteral(KESTRIN_CONTACT),
                           QRect(px(1650), px(1920), px(3375 + 1335 - 1650), px(420)), QStringLiteral("white"), this);
    m_contact->setAlignment(Qt::AlignRight | Qt::AlignTop);
    m_link = aboutLabel(QStringLiteral("Label1"), webPageText(), twipsRect(1350, 2430, 2205, 270),
                        QStringLiteral("rgb(120, 160, 255)"), this);
    m_link->setWordWrap(false);
    m_link->setAlignment(Qt::AlignCenter);
    QFont link(QStringLiteral("Times New Roman"));
    link.setPointSize(12);
    link.setUnderline(true);
    m_link->setFont(link);
    // The line as high as the face needs, down to the notice below it.
    m_link->resize(m_link->width(), std::max(m_link->height(), m_link->fontMetrics().height()));
    m_link->setCursor(Qt::PointingHandCursor);
    // A QLabel has no click signal, so eventFilter() watches the link's mouse events instead.
    m_link->installEventFilter(this);
    // Losing the focus to any other window hides it.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focus) {
        // The focus window is null when another application takes over; that also differs from
        // this window's handle, so the box hides then too.
        if (isVisible() && focus != windowHandle())
            hide();
    });
    m_notice = aboutLabel(QStringLiteral("lblAbout(1)"),
                          tr("Copyright \u00a9 Ambrel. Kestrin' may be copied and given to friends "
                             "freely. Enjoy the game!"),
                          twipsRect(60, 2760, 4695, 450), QStringLiteral("rgb(128, 128, 128)"), this);
}

void AboutBox::showAbout()
{
    // Only the first showing centres the box; later ones leave its position alone. Adding the
    // area's left and top matters where a panel or another screen shifts the origin: with an area
    // 1000 wide starting at 50, a box 320 wide goes to x = 390.
    if (!m_placed) {
        m_placed = true;
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            moveInsideScreen(
                *this, QPoint(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 2));
        }
    }
    show();
    raise();
    activateWindow();
}

void AboutBox::openWebPage()
{
    // No file is written for the lookup: the desktop is asked for its browser directly.
    if (!browserAvailable()) {
        m_prompt.message(tr("Could not find associated Browser"), tr("Browser Not Found"), Prompt::OkOnly,
                         Prompt::Exclamation);
        return;
    }
    if (!QDesktopServices::openUrl(webPage()))
        m_prompt.message(tr("Web Page not Opened"), tr("URL Failed"), Prompt::OkOnly, Prompt::Exclamation);
}

void AboutBox::paintEvent(QPaintEvent*) { QPainter(this).drawPixmap(0, 0, m_picture); }

bool AboutBox::eventFilter(QObject* watched, QEvent* event)
{
    // Acts on release, and only while the pointer is still over the label, so a press can be
    // cancelled by dragging away before letting go.
    if (watched == m_link && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
        m_link->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
        openWebPage();
        return true;
    }
    // The press is consumed here and goes no further, neither to the label nor to the box behind
    // it.
    if (watched == m_link && event->type() == QEvent::MouseButtonPress)
        return true;
    return QWidget::eventFilter(watched, event);
}

AboutBox& aboutBox(QWidget& owner, Prompt& prompt)
{
    // Looks only at the owner's direct children, so each owner has its own box. When one is found,
    // `prompt` is not used; a new one belongs to the owner, which deletes it.
    if (auto* box = owner.findChild<AboutBox*>(QString(), Qt::FindDirectChildrenOnly))
        return *box;
    return *new AboutBox(&owner, prompt);
}

}  // namespace kestrin::window
