#include "window/tray/ReplyNotifier.h"
#include "window/tray/Attention.h"
#include "window/tray/IconTray.h"

#include <desktop/DesktopAssociation.h>

#include <QApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QLoggingCategory>
#include <QSystemTrayIcon>
#include <QVariantMap>
#include <QWidget>

namespace kestrin::window {

namespace {

// Off unless asked for (QT_LOGGING_RULES="kestrin.notify.debug=true"): a desktop without
// notifications is normal, not something to report.
Q_LOGGING_CATEGORY(lcNotify, "kestrin.notify", QtInfoMsg)

const QString kTitle = QStringLiteral("Kestrin'");
// The icon and desktop entry names the file-type association installs.
const QString kIconName = QStringLiteral("kestrin");
// The service answers in microseconds when it is there; a stuck one is given up on soon.
constexpr int kCallTimeoutMilliseconds = 5000;

// Qt puts the tray icon on the session bus (StatusNotifierItem) when a watcher is registered
// there; its messages then become notification bodies, read as markup. The X11 tray shows
// them in a plain-text balloon. Asking the bus daemon for a name is answered at once.
bool trayReadsMarkup()
{
    const QDBusConnection session = QDBusConnection::sessionBus();
    const QDBusConnectionInterface* names = session.isConnected() ? session.interface() : nullptr;
    return names && names->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher")).value();
}

}  // namespace

ReplyNotifier::ReplyNotifier(QWidget* window, IconTray* tray, QDBusConnection bus, QObject* parent)
    : QObject(parent), m_window(window), m_tray(tray), m_bus(std::move(bus))
{
    // The service tells every client of every click; the id says which notification was ours.
    if (m_bus.isConnected())
        m_bus.connect(QString(), QStringLiteral("/org/freedesktop/Notifications"),
                      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("ActionInvoked"), this,
                      SLOT(actionInvoked(uint, QString)));
}

void ReplyNotifier::actionInvoked(uint id, const QString& key)
{
    if (id != 0 && id == m_lastId && key == QLatin1String(kDefaultAction))
        emit boardWanted();
}

QString ReplyNotifier::yourTurnText(const QString& opponent)
{
    return tr("Your turn in the game against %1").arg(opponent);
}

QString ReplyNotifier::yourTurnMarkup(const QString& opponent) { return yourTurnText(opponent.toHtmlEscaped()); }

bool ReplyNotifier::notifyYourTurn(const QString& opponent)
{
    if (!playerIsAway())
        return false;
    if (!showInTray(opponent)) {
        notifyOverBus(opponent);
        // Nothing in a tray to click: the window itself asks for the player (the task bar
        // flashes it, or the window manager marks it urgent).
        if (m_window && m_window->isVisible())
            askForAttention(*m_window);
    }
    return true;
}

bool ReplyNotifier::playerIsAway() const { return !m_window || !m_window->isVisible() || m_window->isMinimized(); }

bool ReplyNotifier::showInTray(const QString& opponent)
{
    // IconTray keeps its QSystemTrayIcon as a child: the message comes from the icon the
    // player sees.
    QSystemTrayIcon* icon = m_tray ? m_tray->findChild<QSystemTrayIcon*>() : nullptr;
    if (!icon || !icon->isVisible() || !QSystemTrayIcon::isSystemTrayAvailable() ||
        !QSystemTrayIcon::supportsMessages())
        return false;
    icon->showMessage(kTitle, trayReadsMarkup() ? yourTurnMarkup(opponent) : yourTurnText(opponent),
                      QSystemTrayIcon::Information, kShowMilliseconds);
    return true;
}

void ReplyNotifier::notifyOverBus(const QString& opponent)
{
    if (!m_bus.isConnected()) {
        qCDebug(lcNotify) << "no session bus, so no desktop notification of the reply";
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QString::fromLatin1(desktop::kApplicationId));
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(1));
    // A click on the notification itself is its default action: the board comes to the front.
    const QStringList actions{QString::fromLatin1(kDefaultAction), tr("Show the board")};
    call << kTitle << m_lastId << kIconName << kTitle << yourTurnMarkup(opponent) << actions << hints
         << kShowMilliseconds;
    // Asynchronous: the board stays responsive whether the service is slow, missing or stuck.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, kCallTimeoutMilliseconds), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        const QDBusPendingReply<uint> reply = *done;
        if (reply.isError()) {
            qCDebug(lcNotify) << "no desktop notification of the reply:" << reply.error().name()
                              << reply.error().message();
            return;
        }
        m_lastId = reply.value();
    });
}

}  // namespace kestrin::window
