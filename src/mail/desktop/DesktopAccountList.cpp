#include "mail/desktop/DesktopAccountList.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QTimer>

namespace kestrin::mail {

namespace {
/// An answer later than this counts as none: the list is then left out.
constexpr int kListTimeoutMs = 10000;
}  // namespace

DesktopAccountList::DesktopAccountList(QObject* parent) : QObject(parent) {}

void DesktopAccountList::refresh()
{
    const int asked = ++m_asked;
    m_answered = false;
    const auto answer = [this, asked](std::vector<DesktopAccount> accounts) {
        if (asked != m_asked)
            return;
        m_accounts = std::move(accounts);
        m_answered = true;
        emit listed();
    };
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        QTimer::singleShot(0, this, [answer] { answer({}); });
        return;
    }
    const QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(kOnlineAccountsService), QString::fromLatin1(kOnlineAccountsRoot),
        QStringLiteral("org.freedesktop.DBus.ObjectManager"), QStringLiteral("GetManagedObjects"));
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kListTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [watcher, answer] {
        watcher->deleteLater();
        // No service (or an error from it): no list, and nothing to tell the player.
        answer(watcher->isError() ? std::vector<DesktopAccount>{} : mailAccountsOf(watcher->reply()));
    });
}

}  // namespace kestrin::mail
