/*
 * Shows a tip and an icon in the system tray, copying both to the Qt icon in push(), which add()
 * and refresh() go through.
 */
#include "window/tray/IconTray.h"
#include "window/dialogs/PlainText.h"

#include <QSystemTrayIcon>

namespace kestrin::window {

IconTray::IconTray(QObject* parent) : QObject(parent), m_tray(new QSystemTrayIcon(this))
{
    setObjectName(QStringLiteral("IcoTry"));
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason why) {
        // Other activations, such as a double or middle click, are dropped.
        if (why == QSystemTrayIcon::Trigger)
            emit clicked();
    });
}

IconTray::~IconTray() = default;

bool IconTray::available() { return QSystemTrayIcon::isSystemTrayAvailable(); }

void IconTray::push()
{
    m_shownTip = m_tipText;
    m_shownIcon = m_icon;
    m_tray->setToolTip(plainToolTip(m_tipText));
    m_tray->setIcon(m_icon);
}

void IconTray::add()
{
    push();
    // Set even when no tray is available, so it records the request, not that the icon is visible.
    m_added = true;
    if (available())
        m_tray->show();
}

void IconTray::remove()
{
    m_added = false;
    m_tray->hide();
}

void IconTray::refresh() { push(); }

}  // namespace kestrin::window
