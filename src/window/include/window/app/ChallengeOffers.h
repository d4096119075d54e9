#pragma once
/// The challenges found in the inbox, offered to the player: the session's watch, looking
/// while a mail account is set up, its offers through the tray or the desktop's notifications,
/// and the player's answers through the challenge box and the prompt.

#include "window/dialogs/Prompt.h"

#include <session/ChallengeWatch.h>

#include <QObject>

#include <memory>
#include <optional>

class QWidget;

namespace kestrin::session {
class GameSession;
class ReplyScan;
}  // namespace kestrin::session

namespace kestrin::window {

class ChallengeNotifier;
class IconTray;

class ChallengeOffers : public QObject {
    Q_OBJECT
public:
    /// `window` is what the challenge box opens over; everything given outlives this.
    ChallengeOffers(QWidget& window, session::GameSession& session, session::ReplyScan& replyScan, IconTray& tray,
                    Prompt& prompt);
    ~ChallengeOffers() override;

    /// Start-up is done and the window shown: with a mail account set up the watch starts and
    /// looks now; without one nothing is looked for, and nothing asks for a password.
    void startLooking();
    /// The watch, once looking has started.
    session::ChallengeWatch* watch() const { return m_watch.get(); }

    /// Whether the inbox's push announces new mail here; without it the reply scan's ticks
    /// look while it waits. The watch looks once a minute while idle either way.
    void setInboxPushed(bool pushed) { m_pushed = pushed; }
    /// The push of new mail, from its own thread.
    void newMailFromAnyThread();

    /// The tray's message was clicked: the player answers the offer in the challenge box.
    void askAboutOffer();
    /// The invitation of an accepted challenge was declined: the challenger may be told.
    void invitationDeclined();

signals:
    /// The watch has started looking (see startLooking).
    void lookingStarted();

private:
    /// Asks whether the challenger `name` hears of the decline.
    bool declineMailWanted(const QString& name);
    void decline();

    QWidget& m_window;
    session::GameSession& m_session;
    session::ReplyScan& m_replyScan;
    IconTray& m_tray;
    Prompt& m_prompt;
    bool m_pushed = false;
    std::unique_ptr<session::ChallengeWatch> m_watch;
    std::unique_ptr<ChallengeNotifier> m_notifier;
};

}  // namespace kestrin::window
