#include "window/tray/IconHolder.h"

#include "window/app/Twips.h"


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

}  // namespace

QIcon programIcon()
{
    static const QIcon icon = picture(QStringLiteral("board"));
    return icon;
}

IconHolder::IconHolder(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("IconHolder"));
    setWindowTitle(QStringLiteral("Kestrin'"));
    setWindowIcon(programIcon());
    resize(px(5535), px(1665));
    // Never on the screen, so never painted: showing it would otherwise draw it into a
    // backing store of its own.
    setUpdatesEnabled(false);
}

const QIcon& IconHolder::held(QIcon& slot, const QString& name) const
{
    if (slot.isNull())
        slot = picture(name);
    return slot;
}

void IconHolder::showEvent(QShowEvent* event)
{
    // Just outside the top-left corner of the screen: shown, but never seen.
    move(-width(), -height());
    QWidget::showEvent(event);
}

}  // namespace kestrin::window
