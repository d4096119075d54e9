#include "window/IconHolder.h"

#include "window/Artwork.h"
#include "window/Tags.h"
#include "window/Twips.h"

#include <QFile>
#include <QPainter>

namespace kestrin::window {
namespace {

// Each picture is an SVG of the icon set, drawn at 32 by 32. A picture missing from the set
// still gets a recognisable stand-in: the board patch with a letter.
QIcon picture(const QString& name, const QString& standIn)
{
    const QString path = QStringLiteral(":/icons/%1.svg").arg(name);
    if (QFile::exists(path)) {
        QIcon icon;
        icon.addFile(path, QSize(32, 32));
        return icon;
    }
    QPixmap pm = artwork::programIcon();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QFont f;
    f.setPixelSize(20);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(255, 230, 0));
    p.drawText(pm.rect(), Qt::AlignCenter, standIn);
    return QIcon(pm);
}

}  // namespace

QIcon programIcon()
{
    static const QIcon icon = [] {
        const QString path = QStringLiteral(":/icons/kestrin.svg");
        if (QFile::exists(path)) {
            QIcon i;
            i.addFile(path, QSize(32, 32));
            return i;
        }
        return QIcon(artwork::programIcon());
    }();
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

    m_yourTurn = picture(QStringLiteral("Ico_YourTurn"), QStringLiteral("!"));
    m_win = picture(QStringLiteral("Ico_Win"), QStringLiteral("\u2014"));
    for (size_t i = 0; i < m_wait.size(); ++i)
        m_wait[i] = picture(QStringLiteral("Ico_Wait%1").arg(i), QString::number(i));
    for (size_t i = 0; i < m_sleep.size(); ++i)
        m_sleep[i] = picture(QStringLiteral("Ico_Sleep%1").arg(i), QString(static_cast<int>(i) + 1, u'z'));
    for (size_t i = 0; i < m_scan.size(); ++i)
        m_scan[i] = picture(QStringLiteral("Ico_Scan%1").arg(i), QStringLiteral("o%1").arg(i));
    m_think = picture(QStringLiteral("Ico_Think"), QStringLiteral("T"));
    m_huh = picture(QStringLiteral("Ico_Huh"), QStringLiteral("?"));
    m_logOn = picture(QStringLiteral("Ico_LogOn"), QStringLiteral("+"));
    m_load = picture(QStringLiteral("ico_Load"), QStringLiteral("L"));
    m_send = picture(QStringLiteral("Ico_Send"), QStringLiteral("S"));
    m_logOff = picture(QStringLiteral("Ico_LogOff"), QStringLiteral("-"));
}

void IconHolder::showEvent(QShowEvent* event)
{
    // Just outside the top-left corner of the screen: shown, but never seen.
    move(-width(), -height());
    QWidget::showEvent(event);
}

}  // namespace kestrin::window
