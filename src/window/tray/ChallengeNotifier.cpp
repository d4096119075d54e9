#include "window/tray/ChallengeNotifier.h"
#include "window/tray/IconTray.h"

#include <desktop/DesktopAssociation.h>

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QSystemTrayIcon>
#include <QVariantMap>

namespace kestrin::window {

namespace {

/// The challenger's message, and how many more challenges wait, as markup of plain text.
QString bodyMarkup(const session::ChallengeOffer& offer)
{
    QStringList lines;
    for (const QString& line : {offer.message, offer.moreWaiting})
        if (!line.isEmpty())
            lines << line.toHtmlEscaped();
    return lines.join(QLatin1Char('\n'));
}

const QString kTitle = QStringLiteral("Kestrin'");
const QString kIconName = QStringLiteral("kestrin");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// The offer waits for the player: it stays until answered or closed.
constexpr int kShowUntilClosed = 0;
constexpr int kTrayMessageMilliseconds = 20000;
// The tray's own clock runs beside ours: a click at its last moment still answers.
constexpr int kTrayMessageGraceMilliseconds = 1000;
constexpr int kCallTimeoutMilliseconds = 5000;

}  // namespace

ChallengeNotifier::ChallengeNotifier(IconTray* tray, QDBusConnection bus, QObject* parent)
    : QObject(parent), m_tray(tray), m_bus(std::move(bus))
{
    if (m_bus.isConnected()) {
        m_bus.connect(QString(), kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                      SLOT(actionInvoked(uint, QString)));
        m_bus.connect(QString(), kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                      SLOT(notificationClosed(uint, uint)));
    }
    // The tray says nothing when its message goes unclicked: that, like a notification closed
    // unanswered, is Later, so the offer does not hold back every challenge after it.
    m_trayMessageShown.setSingleShot(true);
    m_trayMessageShown.setInterval(kTrayMessageMilliseconds + kTrayMessageGraceMilliseconds);
    connect(&m_trayMessageShown, &QTimer::timeout, this, &ChallengeNotifier::laterWanted);
    if (QSystemTrayIcon* icon = m_tray ? m_tray->findChild<QSystemTrayIcon*>() : nullptr)
        connect(icon, &QSystemTrayIcon::messageClicked, this, [this] {
            if (!m_trayMessageShown.isActive())
                return;  // another message of the program's, or an offer already put off
            m_trayMessageShown.stop();
            emit answerWanted();
        });
}

QString ChallengeNotifier::offerText(const QString& challengerName)
{
    return tr("%1 challenges you to a game of Kestrin'").arg(challengerName);
}

void ChallengeNotifier::offer(const session::ChallengeOffer& offer)
{
    if (!showInTray(offer))
        notifyOverBus(offer);
}

bool ChallengeNotifier::showInTray(const session::ChallengeOffer& offer)
{
    QSystemTrayIcon* icon = m_tray ? m_tray->findChild<QSystemTrayIcon*>() : nullptr;
    if (!icon || !icon->isVisible() || !QSystemTrayIcon::isSystemTrayAvailable() ||
        !QSystemTrayIcon::supportsMessages())
        return false;
    // Read as markup where the tray hands it to the notification service: escaped, so it
    // shows as the plain text it is everywhere.
    icon->showMessage(kTitle, offerText(offer.challengerName.toHtmlEscaped()) + QLatin1Char('\n') + bodyMarkup(offer),
                      QSystemTrayIcon::Information, kTrayMessageMilliseconds);
    m_trayMessageShown.start();
    return true;
}

void ChallengeNotifier::notifyOverBus(const session::ChallengeOffer& offer)
{
    if (!m_bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"), kPath,
                                                       kInterface, QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QString::fromLatin1(desktop::kApplicationId));
    const QStringList actions{QString::fromLatin1(kAccept),  tr("Accept"), QString::fromLatin1(kLater), tr("Later"),
                              QString::fromLatin1(kDecline), tr("Decline")};
    // The body is read as markup: the challenger's words are escaped to show as typed.
    call << kTitle << m_lastId << kIconName << offerText(offer.challengerName) << bodyMarkup(offer) << actions << hints
         << kShowUntilClosed;
    m_answered = false;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, kCallTimeoutMilliseconds), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        const QDBusPendingReply<uint> reply = *done;
        if (!reply.isError())
            m_lastId = reply.value();
    });
}

void ChallengeNotifier::actionInvoked(uint id, const QString& key)
{
    if (id == 0 || id != m_lastId || m_answered)
        return;
    m_answered = true;
    if (key == QLatin1String(kAccept))
        emit acceptWanted();
    else if (key == QLatin1String(kDecline))
        emit declineWanted();
    else
        emit laterWanted();
}

void ChallengeNotifier::notificationClosed(uint id, uint)
{
    if (id == 0 || id != m_lastId || m_answered)
        return;
    m_answered = true;
    emit laterWanted();
}

}  // namespace kestrin::window
