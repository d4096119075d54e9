#include "window/tray/TrayPictures.h"

#include "window/app/Twips.h"

#include <QFile>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <cstring>
#include <map>

// The pictures live in the icons resource of this static library, which the linker keeps only
// when it is named once.
static void initIcons() { Q_INIT_RESOURCE(icons); }

namespace kestrin::window {
namespace {

QIcon picture(const QString& name)
{
    static const bool loaded = (initIcons(), true);
    (void)loaded;
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/%1.svg").arg(name), QSize(32, 32));
    return icon;
}

// The program icon at the sizes a window's icon is set in (16, 32, 64 and 128 pixels), as
// the SVG engine draws them (ARGB32 premultiplied), so that showing the main window needs
// neither the SVG icon engine nor a drawing of the SVG; any other size, mode or state is
// drawn from the SVG, which is loaded then. scripts/render-program-icon.sh draws them anew.
class ProgramIconEngine : public QIconEngine {
public:
    ProgramIconEngine()
    {
        for (int side : kSides) {
            QFile f(QStringLiteral(":/icons/board-%1.argb").arg(side));
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QByteArray bytes = f.readAll();
            if (bytes.size() != qsizetype(side) * side * 4)
                continue;
            QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
            std::memcpy(image.bits(), bytes.constData(), size_t(bytes.size()));
            m_drawn.emplace(side, QPixmap::fromImage(std::move(image)));
        }
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        if (mode == QIcon::Normal && state == QIcon::Off && size.width() == size.height())
            if (auto it = m_drawn.find(size.width()); it != m_drawn.end())
                return it->second;
        return svg().pixmap(size, 1.0, mode, state);  // `size` is in device pixels
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        svg().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return svg().actualSize(size, mode, state);
    }
    // As the SVG engine answers: no fixed sizes, so a window's icon is asked for at the
    // usual ones.
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {}; }
    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("KestrinProgramIcon"); }
    QIconEngine* clone() const override { return new ProgramIconEngine(*this); }

private:
    static constexpr int kSides[] = {16, 32, 64, 128};

    QIcon& svg()
    {
        if (m_svg.isNull())
            m_svg = picture(QStringLiteral("board"));
        return m_svg;
    }

    std::map<int, QPixmap> m_drawn;
    QIcon m_svg;
};

}  // namespace

QIcon programIcon()
{
    static const QIcon icon = (initIcons(), QIcon(new ProgramIconEngine));
    return icon;
}

QIcon programIconFromSvg() { return picture(QStringLiteral("board")); }

const QIcon& TrayPictures::held(QIcon& slot, const QString& name) const
{
    if (slot.isNull())
        slot = picture(name);
    return slot;
}

}  // namespace kestrin::window
