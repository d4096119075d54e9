#pragma once
#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace kestrin::window {

class IconTray;

/// Tells a player who is away from the board (window hidden in the tray or minimised) that the
/// opponent's reply has come: through the tray icon's message where the tray shows one, else
/// through the desktop's notification service on the session bus, whose default action (a
/// click on the notification) asks for the board; without a tray the window is also marked as
/// wanting attention. Never waits for the desktop, and a desktop without a notification
/// service is not an error.
class ReplyNotifier : public QObject {
    Q_OBJECT
public:
    /// `bus` is where the notification service is asked; tests give a private bus.
    ReplyNotifier(QWidget* window, IconTray* tray, QDBusConnection bus = QDBusConnection::sessionBus(),
                  QObject* parent = nullptr);

    /// Raises "Your turn in the game against <opponent>" if the player is away. Returns whether
    /// a notification was sent (false while the window is on screen).
    bool notifyYourTurn(const QString& opponent);

    /// The text of the notification, the name as typed.
    static QString yourTurnText(const QString& opponent);
    /// The same with the name escaped, for a notification body read as markup.
    static QString yourTurnMarkup(const QString& opponent);

    /// How long the notification stays on screen, in milliseconds.
    static constexpr int kShowMilliseconds = 10000;
    /// The key of the notification's default action.
    static constexpr char kDefaultAction[] = "default";

signals:
    /// The player clicked the notification: the board is wanted in front.
    void boardWanted();

private slots:
    void actionInvoked(uint id, const QString& key);

private:
    bool playerIsAway() const;
    bool showInTray(const QString& opponent);
    void notifyOverBus(const QString& opponent);

    QPointer<QWidget> m_window;
    QPointer<IconTray> m_tray;
    QDBusConnection m_bus;
    /// The last notification's id, so a newer one replaces it instead of piling up.
    uint m_lastId = 0;
};

}  // namespace kestrin::window
