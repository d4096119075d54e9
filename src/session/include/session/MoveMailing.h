#pragma once
/// Mails the game file to the opponent after a move, without waiting on the UI thread: signs on
/// (asking Retry or Cancel, and switching to sending by hand on Cancel), writes the subject and
/// the body, and asks again for an address the server does not know. Each step goes on from the
/// mail runner's answer to the one before. New, Load and Exit are held back meanwhile.

#include "session/Commands.h"
#include "session/Prompt.h"
#include "session/TrayState.h"

#include <mail/MailRunner.h>

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <functional>
#include <vector>

namespace kestrin::session {

class GameSession;

class MoveMailing : public QObject {
    Q_OBJECT
public:
    /// `runner` gives the player's mail runner, null while mail is not set up; `session` names
    /// the game file and holds the game, the options and the settings.
    MoveMailing(GameSession& session, std::function<mail::MailRunner*()> runner, Prompt& prompt, TrayView& tray,
                QObject* parent = nullptr);
    ~MoveMailing() override;

    /// Mails the game file as the move left it; finished follows once it is mailed or given up,
    /// with New, Load and Exit as they were before.
    void start();
    /// Whether a mailing has started and not finished.
    bool running() const { return m_step != Step::Idle; }

signals:
    void finished();

private:
    enum class Step { Idle, SigningOn, Sending };
    /// From the sign-on on, as the first time or after the player's Retry.
    void begin();
    void signOn();
    void signedOn();
    void signOnFailed();
    void send();
    void sendFailed(int number, const QString& reason);
    void finish();
    void listen(mail::MailRunner& runner);
    void stopListening();

    GameSession& m_session;
    std::function<mail::MailRunner*()> m_runner;
    Prompt& m_prompt;
    TrayView& m_tray;
    Step m_step = Step::Idle;
    /// The commands as they were when the mailing started.
    Commands m_commandsBefore;
    /// The player's answer to the last sign-on failure; 0 while none failed.
    int m_lastAnswer = 0;
    QString m_subject;
    QString m_body;
    std::vector<QMetaObject::Connection> m_connections;
};

}  // namespace kestrin::session
