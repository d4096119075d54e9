#include "window/IconHolder.h"

#include "window/Tags.h"
#include "window/Twips.h"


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
    setTag(this, QStringLiteral("0"));
    resize(px(5535), px(1665));

    m_yourTurn = picture(QStringLiteral("Ico_YourTurn"));
    m_win = picture(QStringLiteral("Ico_Win"));
    for (size_t i = 0; i < m_wait.size(); ++i)
        m_wait[i] = picture(QStringLiteral("Ico_Wait%1").arg(i));
    for (size_t i = 0; i < m_sleep.size(); ++i)
        m_sleep[i] = picture(QStringLiteral("Ico_Sleep%1").arg(i));
    for (size_t i = 0; i < m_scan.size(); ++i)
        m_scan[i] = picture(QStringLiteral("Ico_Scan%1").arg(i));
    m_think = picture(QStringLiteral("Ico_Think"));
    m_huh = picture(QStringLiteral("Ico_Huh"));
    m_logOn = picture(QStringLiteral("Ico_LogOn"));
    m_load = picture(QStringLiteral("ico_Load"));
    m_send = picture(QStringLiteral("Ico_Send"));
    m_logOff = picture(QStringLiteral("Ico_LogOff"));
}

void IconHolder::showEvent(QShowEvent* event)
{
    // Just outside the top-left corner of the screen: shown, but never seen.
    move(-width(), -height());
    QWidget::showEvent(event);
}

}  // namespace kestrin::window
