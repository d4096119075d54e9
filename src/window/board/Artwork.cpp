#include "window/board/Artwork.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QSaveFile>
#include <QThreadPool>
#include <QStandardPaths>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>
#include <cstring>

namespace kestrin::window::artwork {
namespace {

const QColor kPanelGrey(192, 192, 192);
const QColor kLight(255, 255, 255);
const QColor kShadow(128, 128, 128);
const QColor kDark(64, 64, 64);

QColor lighten(const QColor& c, double amount)
{
    return QColor::fromRgbF(c.redF() + (1 - c.redF()) * amount, c.greenF() + (1 - c.greenF()) * amount,
                            c.blueF() + (1 - c.blueF()) * amount, c.alphaF());
}

// A classic two-line bevel: raised (light top-left) or sunken (dark top-left).
void bevel(QPainter& p, QRect r, bool raised, int depth = 2)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    for (int i = 0; i < depth; ++i) {
        const QColor tl = raised ? (i == 0 ? kLight : QColor(223, 223, 223)) : (i == 0 ? kShadow : kDark);
        const QColor br = raised ? (i == 0 ? kDark : kShadow) : (i == 0 ? kLight : QColor(223, 223, 223));
        const QRect q = r.adjusted(i, i, -i, -i);
        p.setPen(tl);
        p.drawLine(q.topLeft(), q.topRight());
        p.drawLine(q.topLeft(), q.bottomLeft());
        p.setPen(br);
        p.drawLine(q.bottomLeft(), q.bottomRight());
        p.drawLine(q.topRight(), q.bottomRight());
    }
    p.restore();
}

// Warm wood with fine grain; the generator is seeded so the picture is the same every run.
void wood(QPainter& p, const QRectF& r, const QColor& base, quint32 seed)
{
    p.save();
    p.setClipRect(r, Qt::IntersectClip);
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, base.lighter(112));
    g.setColorAt(0.5, base);
    g.setColorAt(1, base.darker(112));
    p.fillRect(r, g);
    QRandomGenerator rng(seed);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 70; ++i) {
        const double y0 = r.top() + rng.bounded(r.height());
        const double amp = 1.0 + rng.bounded(3.0);
        const double freq = 0.01 + rng.bounded(0.03);
        const double phase = rng.bounded(6.28);
        QPainterPath path;
        path.moveTo(r.left(), y0);
        for (double x = r.left(); x <= r.right(); x += 4)
            path.lineTo(x, y0 + amp * std::sin(phase + x * freq) + 0.6 * std::sin(x * 0.11 + i));
        const bool dark = rng.bounded(3) != 0;
        QColor c = dark ? base.darker(125 + rng.bounded(30)) : base.lighter(112 + rng.bounded(10));
        c.setAlpha(30 + rng.bounded(50));
        p.setPen(QPen(c, 0.6 + rng.bounded(1.0)));
        p.drawPath(path);
    }
    p.restore();
}

void logo(QPainter& p, const QRectF& r, int pixelSize)
{
    QFont f(QStringLiteral("serif"));
    f.setPixelSize(pixelSize);
    f.setBold(true);
    f.setItalic(true);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(f);
    const QString text = QStringLiteral("Kestrin'");
    p.setPen(QColor(255, 255, 255, 200));
    p.drawText(r.translated(1, 1), Qt::AlignCenter, text);
    p.setPen(QColor(40, 40, 40, 120));
    p.drawText(r.translated(-1, -1), Qt::AlignCenter, text);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, QColor(170, 20, 20));
    g.setColorAt(1, QColor(30, 50, 170));
    p.setPen(QPen(QBrush(g), 1));
    p.drawText(r, Qt::AlignCenter, text);
    p.restore();
}

void drawStone(QPainter& p, const QRectF& r, int player, bool lastMove)
{
    QColor hi, base, edge;
    if (player == 1) {
        hi = QColor(255, 150, 140);
        base = QColor(205, 28, 28);
        edge = QColor(95, 0, 0);
    } else {
        hi = QColor(150, 185, 255);
        base = QColor(30, 75, 215);
        edge = QColor(5, 18, 95);
    }
    if (lastMove) {
        hi = lighten(hi, 0.6);
        base = lighten(base, 0.55);
        edge = lighten(edge, 0.45);
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // soft shadow under the stone
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 70));
    p.drawEllipse(r.adjusted(1.2, 1.6, 0.4, 0.4));
    const QRectF body = r.adjusted(0, 0, -1, -1);
    QRadialGradient g(body.left() + body.width() * 0.36, body.top() + body.height() * 0.32, body.width() * 0.7);
    g.setColorAt(0, hi);
    g.setColorAt(0.45, base);
    g.setColorAt(1, edge);
    p.setBrush(g);
    p.setPen(QPen(edge.darker(130), 0.8));
    p.drawEllipse(body);
    // glossy highlight
    QRectF shine(body.left() + body.width() * 0.2, body.top() + body.height() * 0.1, body.width() * 0.45,
                 body.height() * 0.3);
    QLinearGradient s(shine.topLeft(), shine.bottomLeft());
    s.setColorAt(0, QColor(255, 255, 255, lastMove ? 230 : 200));
    s.setColorAt(1, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(s);
    p.drawEllipse(shine);
    // a small rim light at the bottom right
    QRadialGradient rim(body.left() + body.width() * 0.7, body.top() + body.height() * 0.78, body.width() * 0.25);
    rim.setColorAt(0, QColor(255, 255, 255, 60));
    rim.setColorAt(1, QColor(255, 255, 255, 0));
    p.setBrush(rim);
    p.drawEllipse(body);
    p.restore();
}

QImage drawBoardBackground(qreal ratio);

// Raise when the board's drawing changes, so that no player keeps an older picture.
constexpr int kBoardDrawing = 1;
constexpr QSize kBoardSize(484, 368);

// The picture's size in device pixels at a ratio, as QPixmap rounds it.
QSize devicePixels(QSize size, qreal ratio) { return (QSizeF(size) * ratio).toSize(); }

// The board's picture in the user's cache folder, named by drawing, Qt (the rasteriser) and
// size in device pixels, so that a stale picture or one of another ratio is never read.
QString boardCacheFile(qreal ratio)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (folder.isEmpty())
        return {};
    const QSize pixels = devicePixels(kBoardSize, ratio);
    return folder + QStringLiteral("/kestrin/board-%1-qt%2-%3x%4.rgb32")
                        .arg(kBoardDrawing)
                        .arg(QStringLiteral(QT_VERSION_STR))
                        .arg(pixels.width())
                        .arg(pixels.height());
}

}  // namespace

QPalette panelPalette()
{
    QPalette pal;
    pal.setColor(QPalette::Window, kPanelGrey);
    pal.setColor(QPalette::Button, kPanelGrey);
    pal.setColor(QPalette::WindowText, Qt::black);
    pal.setColor(QPalette::ButtonText, Qt::black);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        pal.setColor(QPalette::Disabled, role, disabledText());
    return pal;
}

QColor disabledText() { return QColor(60, 60, 60); }

QFont panelFont(bool bold)
{
    QFont f = QGuiApplication::font();
    f.setPointSizeF(8.25);
    f.setBold(bold);
    return f;
}

QFont smallPanelFont()
{
    QFont f = QGuiApplication::font();
    f.setPointSizeF(7.5);
    return f;
}

qreal drawingRatio()
{
    const qreal ratio = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? qApp->devicePixelRatio() : 1.0;
    return ratio > 0 ? ratio : 1.0;
}

QPixmap canvas(QSize size, qreal ratio)
{
    QPixmap pm(devicePixels(size, ratio));
    pm.setDevicePixelRatio(ratio);
    pm.fill(Qt::transparent);
    return pm;
}

QPixmap stone(int player, bool lastMove, qreal ratio)
{
    QPixmap pm = canvas(QSize(kStoneSize, kStoneSize), ratio);
    QPainter p(&pm);
    drawStone(p, QRectF(0, 0, kStoneSize, kStoneSize), player, lastMove);
    return pm;
}

QFuture<QImage> startBoardBackground(qreal ratio)
{
    // The wood grain takes tens of milliseconds to draw, so the picture is drawn once and read
    // back from the cache at every later start, as raw pixels (decoding a PNG cost more than
    // reading the file). A file of any other length is drawn again and replaced. Either way it
    // is done beside the program's start, on threads of its own.
    return QtConcurrent::run([ratio, cached = boardCacheFile(ratio)] {
        const QSize pixels = devicePixels(kBoardSize, ratio);
        const qsizetype bytes = qsizetype(pixels.width()) * pixels.height() * 4;
        if (!cached.isEmpty()) {
            QFile file(cached);
            if (file.open(QIODevice::ReadOnly) && file.size() == bytes) {
                QImage image(pixels, QImage::Format_RGB32);
                if (file.read(reinterpret_cast<char*>(image.bits()), bytes) == bytes) {
                    image.setDevicePixelRatio(ratio);
                    return image;
                }
            }
        }
        QImage drawn = drawBoardBackground(ratio);
        // Kept for the next start while this one paints: the write waits for the disk. The
        // program's end waits for it in turn.
        if (!cached.isEmpty())
            QThreadPool::globalInstance()->start([drawn, cached, bytes] {
                if (!QDir().mkpath(QFileInfo(cached).absolutePath()))
                    return;
                const QImage image = drawn.convertToFormat(QImage::Format_RGB32);
                QSaveFile file(cached);  // written whole or not at all, also when two starts race
                if (image.sizeInBytes() == bytes && file.open(QIODevice::WriteOnly) &&
                    file.write(reinterpret_cast<const char*>(image.constBits()), bytes) == bytes)
                    file.commit();
            });
        return drawn;
    });
}

QPixmap boardBackground(qreal ratio) { return QPixmap::fromImage(startBoardBackground(ratio).result()); }

namespace {

// The picture the board is drawn on, as a pixmap of the screen holds it; a panel's picture
// reaches only as far as the panel, from the same corner, so it is drawn at the same places.
QImage boardCanvas(qreal ratio, QSize size = kBoardSize, QImage::Format format = QImage::Format_ARGB32_Premultiplied)
{
    QImage image(devicePixels(size, ratio), format);
    image.setDevicePixelRatio(ratio);
    image.fill(kPanelGrey);
    return image;
}

// One wooden panel by itself.
// The streaks are drawn in bands of whole rows side by side, each band's painter clipped to its
// rows, so that a band passes over the streaks of the others; a whole-number ratio keeps the
// bands' edges on whole pixels, and every pixel comes out as if drawn in one go.
QImage woodPanel(qreal ratio, const QRect& panel, const QColor& base, quint32 seed)
{
    constexpr int kBands = 4;
    QImage image = boardCanvas(ratio, QSize(panel.right() + 1, panel.bottom() + 1));
    uchar* const pixels = image.bits();
    const auto drawBand = [&](int band) {
        // A picture of its own over the same pixels: each band has a painter of its own.
        QImage rows(pixels, image.width(), image.height(), image.bytesPerLine(), image.format());
        rows.setDevicePixelRatio(ratio);
        const int top = panel.top() + panel.height() * band / kBands;
        const int bottom = panel.top() + panel.height() * (band + 1) / kBands;
        QPainter p(&rows);
        p.setClipRect(QRect(panel.left(), top, panel.width(), bottom - top));
        wood(p, panel, base, seed);
    };
    QFuture<void> others[kBands - 1];
    for (int band = 1; band < kBands; ++band)
        others[band - 1] = QtConcurrent::run(drawBand, band);
    drawBand(0);
    for (QFuture<void>& other : others)
        other.waitForFinished();
    return image;
}

// Copies `panel` from `from` into `to`, pixel for pixel.
void copyPanel(QImage& to, const QImage& from, const QRect& panel)
{
    const qreal ratio = to.devicePixelRatio();
    const QRect pixels(panel.topLeft() * ratio, panel.size() * ratio);
    const qsizetype rowBytes = qsizetype(pixels.width()) * 4;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        std::memcpy(to.scanLine(y) + qsizetype(pixels.left()) * 4, from.constScanLine(y) + qsizetype(pixels.left()) * 4,
                    size_t(rowBytes));
}

QImage drawBoardBackground(qreal ratio)
{
    // The board: a dark frame of hard wood around a lighter playing surface.
    const QRect frame(0, 0, 327, 329);
    const QColor frameWood(120, 62, 28);
    const QRect surface(2, 5, 321, 321);
    const QColor surfaceWood(222, 172, 100);
    // Each panel's gradient covers it wholly, so what lay under it does not show through: at a
    // whole-number ratio a panel covers whole pixels, and the two can be drawn side by side on
    // pictures of their own and copied in, pixel for pixel as if drawn in place.
    const bool apart = ratio == std::floor(ratio);
    QFuture<QImage> framePanel;
    if (apart)
        framePanel = QtConcurrent::run([ratio, frame, frameWood] { return woodPanel(ratio, frame, frameWood, 7); });
    const QImage surfacePanel = apart ? woodPanel(ratio, surface, surfaceWood, 42) : QImage();

    QImage pm = boardCanvas(ratio, kBoardSize, QImage::Format_RGB32);
    QPainter p(&pm);

    // The window's raised edge.
    bevel(p, QRect(QPoint(), kBoardSize), true);

    if (apart)
        copyPanel(pm, framePanel.result(), frame);
    else
        wood(p, frame, frameWood, 7);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor(50, 22, 6));
    p.drawRect(frame.adjusted(0, 0, -1, -1));
    if (apart)
        copyPanel(pm, surfacePanel, surface);
    else
        wood(p, surface, surfaceWood, 42);
    p.setPen(QColor(70, 35, 10));
    p.drawLine(surface.topLeft(), surface.topRight());
    p.drawLine(surface.topLeft(), surface.bottomLeft());
    p.setPen(QColor(245, 210, 150));
    p.drawLine(surface.bottomLeft(), surface.bottomRight());
    p.drawLine(surface.topRight(), surface.bottomRight());

    // The 100 pockets, each centred under the stone a cell shows at its top-left corner.
    for (int i = 0; i < 100; ++i) {
        const int x = 5 + 32 * (i % 10), y = 8 + 32 * (i / 10);
        const QRect pocket(x - 2, y - 2, 30, 30);
        p.fillRect(pocket.adjusted(1, 1, -1, -1), QColor(120, 70, 20, 38));
        p.setPen(QColor(95, 50, 15, 170));
        p.drawLine(pocket.topLeft(), pocket.topRight());
        p.drawLine(pocket.topLeft(), pocket.bottomLeft());
        p.setPen(QColor(255, 235, 190, 170));
        p.drawLine(pocket.bottomLeft() + QPoint(1, 0), pocket.bottomRight());
        p.drawLine(pocket.topRight() + QPoint(0, 1), pocket.bottomRight());
    }
    // Marks on the board's centre lines help the eye count rows and columns.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(90, 45, 10, 150));
    for (int r : {2, 7})
        for (int c : {2, 7})
            p.drawEllipse(QPointF(5 + 32 * c + 30, 8 + 32 * r + 30), 1.6, 1.6);
    p.setRenderHint(QPainter::Antialiasing, false);

    // The right-hand panel: drag bar, title, turn panel, path and buttons.
    QLinearGradient bar(331, 0, 472, 0);
    bar.setColorAt(0, QColor(0, 0, 128));
    bar.setColorAt(1, QColor(16, 132, 208));
    p.fillRect(QRect(331, 11, 141, 7), bar);
    p.setPen(QColor(255, 255, 255, 90));
    for (int x = 336; x < 468; x += 4)
        p.drawPoint(x, 14);

    bevel(p, QRect(330, 63, 145, 62), false, 1);
    logo(p, QRectF(331, 63, 143, 33), 26);

    bevel(p, QRect(328, 131, 148, 122), false, 1);
    // the well that holds the turn token
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient well(402, 179, 18);
    well.setColorAt(0, QColor(150, 150, 150));
    well.setColorAt(0.8, QColor(175, 175, 175));
    well.setColorAt(1, kPanelGrey);
    p.setBrush(well);
    p.setPen(QPen(kShadow, 1));
    p.drawEllipse(QPointF(401.5, 178.5), 16.5, 16.5);
    p.setPen(QPen(kLight, 1));
    p.drawArc(QRectF(385, 162, 33, 33), -45 * 16, -180 * 16);
    p.setRenderHint(QPainter::Antialiasing, false);

    // the path box sits in a dark slot, the message boxes in a black strip
    p.fillRect(QRect(333, 257, 139, 17), kDark);
    p.fillRect(QRect(4, 328, 476, 36), Qt::black);
    bevel(p, QRect(3, 327, 478, 38), false, 1);
    p.setPen(QColor(40, 40, 40));
    p.drawLine(8, 345, 475, 345);
    p.end();
    return pm;
}

}  // namespace

QPixmap optionsBackground(qreal ratio)
{
    const QSize size(152, 260);
    QPixmap pm = canvas(size, ratio);
    pm.fill(kPanelGrey);
    QPainter p(&pm);
    bevel(p, QRect(QPoint(), size), true);
    QLinearGradient bar(0, 0, 152, 0);
    bar.setColorAt(0, QColor(0, 0, 128));
    bar.setColorAt(1, QColor(16, 132, 208));
    p.fillRect(QRect(2, 2, 148, 5), bar);
    p.fillRect(QRect(22, 228, 118, 16), kDark);
    return pm;
}

QPixmap dialogBackground(qreal ratio)
{
    const QSize size(148, 312);
    QPixmap pm = canvas(size, ratio);
    pm.fill(kPanelGrey);
    QPainter p(&pm);
    bevel(p, QRect(QPoint(), size), true);
    logo(p, QRectF(2, 6, 144, 30), 24);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 5; ++i)
        drawStone(p, QRectF(22 + 21 * i, 40, 18, 18), i % 2 ? 2 : 1, false);
    p.setRenderHint(QPainter::Antialiasing, false);
    bevel(p, QRect(4, 68, 140, 104), false, 1);
    p.fillRect(QRect(12, 195, 125, 17), kDark);
    p.fillRect(QRect(12, 238, 125, 17), kDark);
    return pm;
}

}  // namespace kestrin::window::artwork
