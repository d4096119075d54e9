#pragma once
#include <session/ChallengeWatch.h>

#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

namespace kestrin::window {

class IconTray;

/// Offers a challenge found in the inbox: through the tray icon's message where the tray shows
/// one (a click on it asks for the answer), else through the desktop's notification service,
/// whose buttons answer Accept, Later or Decline. A notification closed unanswered, or a tray
/// message left unclicked until it goes, is Later.
/// Never waits for the desktop.
class ChallengeNotifier : public QObject {
    Q_OBJECT
public:
    /// `bus` is where the notification service is asked; tests give a private bus.
    explicit ChallengeNotifier(IconTray* tray, QDBusConnection bus = QDBusConnection::sessionBus(),
                               QObject* parent = nullptr);

    /// Shows the offer, in place of any earlier one.
    void offer(const session::ChallengeOffer& offer);

    /// The first line of the offer, the name as given.
    static QString offerText(const QString& challengerName);

    /// The keys of the notification's buttons.
    static constexpr char kAccept[] = "accept";
    static constexpr char kLater[] = "later";
    static constexpr char kDecline[] = "decline";

signals:
    void acceptWanted();
    void laterWanted();
    void declineWanted();
    /// The tray's message was clicked: the player is to be asked what to do with the offer.
    void answerWanted();

private slots:
    void actionInvoked(uint id, const QString& key);
    void notificationClosed(uint id, uint reason);

private:
    bool showInTray(const session::ChallengeOffer& offer);
    void notifyOverBus(const session::ChallengeOffer& offer);

    QPointer<IconTray> m_tray;
    QDBusConnection m_bus;
    /// The last notification's id, so a newer one replaces it, and whether it was answered.
    uint m_lastId = 0;
    bool m_answered = false;
    /// Runs while the tray shows the offer's message.
    QTimer m_trayMessageShown;
};

}  // namespace kestrin::window
