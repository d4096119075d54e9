/*
 * Mails the game file after a move, from sign-on to the end of the send, and holds back Load,
 * NewGame and Exit meanwhile. start() leads through signOn() and signedOn() to send(), partly by
 * direct calls and partly by the runner's signals. m_step says which answer is awaited, and a
 * signal that does not fit it is dropped. Failures put a question or a notice to the player, who
 * may retry or give up. Sent or not, a mailing ends in finish(), which frees the commands and
 * emits finished().
 */
#include "session/MoveMailing.h"

#include "session/GameSession.h"

#include <game/Challenge.h>
#include <game/GameModel.h>
#include <settings/OptionsModel.h>
#include <settings/SettingsStore.h>

#include <kestrin/Version.h>

namespace kestrin::session {

// The runner is passed as a function and asked for anew at each sign-on and send, so no pointer to
// it is kept between steps. An empty function counts as having no runner.
MoveMailing::MoveMailing(GameSession& session, std::function<mail::MailRunner*()> runner, Prompt& prompt,
                         TrayView& tray, QObject* parent)
    : QObject(parent), m_session(session), m_runner(std::move(runner)), m_prompt(prompt), m_tray(tray)
{}

// QObject's own destructor would disconnect only after the members are gone, and the handlers read
// m_step.
MoveMailing::~MoveMailing() { stopListening(); }

void MoveMailing::start()
{
    // A second start() during a mailing would record the commands as already held back, and
    // finish() would then never free them.
    if (m_step != Step::Idle)
        return;
    // Until the move is mailed, a load, a new game or the exit would lose it.
    m_commandsBefore = m_session.commands();
    m_session.setAllowed({Command::Load, Command::NewGame, Command::Exit}, false);
    begin();
}

void MoveMailing::begin()
{
    // Zero means no sign-on has failed in this round; signOn() leaves the value alone, so that it
    // outlasts a Retry.
    m_lastAnswer = 0;
    m_tray.show(TrayState::Sending);
    signOn();
}

void MoveMailing::listen(mail::MailRunner& runner)
{
    // A Retry comes through here again with the connections still in place; a second set would run
    // the handlers twice for one signal.
    if (!m_connections.empty())
        return;
    using mail::MailRunner;
    m_connections.push_back(connect(&runner, &MailRunner::signedOn, this, [this] {
        if (m_step == Step::SigningOn)
            signedOn();
    }));
    m_connections.push_back(connect(&runner, &MailRunner::sent, this, [this] {
        if (m_step == Step::Sending)
            finish();
    }));
    m_connections.push_back(connect(&runner, &MailRunner::failed, this,
                                    [this](MailRunner::Operation operation, int number, const QString& reason) {
                                        // The operation must fit the step too, so the failure of
                                        // some other request on the same runner does not end this
                                        // mailing.
                                        if (m_step == Step::SigningOn && operation == MailRunner::Operation::SignOn)
                                            signOnFailed();
                                        else if (m_step == Step::Sending &&
                                                 operation == MailRunner::Operation::SendGame)
                                            sendFailed(number, reason);
                                    }));
}

void MoveMailing::stopListening()
{
    for (const QMetaObject::Connection& connection : m_connections)
        disconnect(connection);
    // Must end up empty, or listen() would return early at the next start() and no answer would be
    // heard.
    m_connections.clear();
}

void MoveMailing::signOn()
{
    // Set before the runner is called: an answer given from inside that call would otherwise be
    // dropped.
    m_step = Step::SigningOn;
    mail::MailRunner* runner = m_runner ? m_runner() : nullptr;
    if (!runner) {
        signOnFailed();
        return;
    }
    listen(*runner);
    // Session id 0 means not signed on yet; with a session open, no signal is waited for.
    if (runner->sessionId() == 0)
        runner->signOn();
    else
        signedOn();
}

void MoveMailing::signOnFailed()
{
    // A failure asks Retry or Cancel, and Cancel switches to sending by hand.
    m_lastAnswer = m_prompt.message(tr("There was an error singing on to mail. No Sessions handle "
                                       "was returned. Please check your Mail Service and try again."),
                                    tr("Kestrin' - Error Singing On to Mail"), Prompt::RetryCancel);
    if (m_lastAnswer == Prompt::Retry) {
        signOn();
        return;
    }
    settings::OptionsModel& options = m_session.options();
    m_prompt.message(tr("Auto mail is not functioning properly at this time. You will need to manualy send the "
                        "save file (%1) to you %2.\n"
                        "Please include the game start time (%3) in the subject of the email incase your "
                        "opponent has the 'Scan for return mail' option enabled, so that his/her Kestrin' can "
                        "automatically load your move.\n"
                        "Mail has now been set to manual, when your mail account is working properly again, "
                        "you can set the option back to auto.")
                         .arg(m_session.gameFilePath(), options.opponentAddress(), m_session.model().startTime()));
    options.setSendMode(settings::SendMode::Manual);
    m_session.settingsStore().writeNumber(QStringLiteral("AutoMail"), 0);
    finish();
}

void MoveMailing::signedOn()
{
    // Only Retry can be the value here, as Cancel ends the mailing. Example: sign-on fails, Retry,
    // sign-on succeeds, this question; a second Retry goes through begin(), which zeroes the
    // value, so the next pass reaches send().
    if (m_lastAnswer != 0) {
        // Signed on only after a Retry: asked once more before sending, and Retry starts over.
        const int answer =
            m_prompt.message(tr("Kestrin' was unable to send the current gamefile automaticly. Please check that your "
                                "mail program is running and press Retry. To send the current game file manualy press "
                                "Cancel and attach the file %1")
                                 .arg(m_session.gameFilePath()),
                             tr("Unable to send gamefile automatily."), Prompt::RetryCancel);
        if (answer == Prompt::Retry) {
            m_tray.show(TrayState::Plain);
            begin();
        } else {
            finish();
        }
        return;
    }
    const game::GameModel& model = m_session.model();
    // Turn 1 with player 2 to move means player 1 has just opened the game, so this mail is the
    // challenge.
    if (model.turnNumber() == 1 && model.currentPlayer() == 2) {
        // The subject and body are what the opponent's program reads: never translated.
        m_subject = game::challengeSubject(model.player1Name(), model.startTime());
        // A first message that is set but empty still replaces the standard greeting.
        const std::optional<QString>& personal = m_session.firstMessage();
        m_body = personal ? QStringLiteral(" \n") + *personal
                          : QStringLiteral(" \nHello!\nIf you are unfamiliar with the game Kestrin' reply to this "
                                           "message and ask ") +
                                model.player1Name() + QStringLiteral(" how it is played, and where you can get it.");
    } else {
        m_subject = QStringLiteral("Kestrin' Game: ") + model.startTime();
        m_body = QStringLiteral(" \nThis is an automatic mail from Kestrin' ") + QString::fromLatin1(kVersion);
    }
    send();
}

void MoveMailing::send()
{
    mail::MailRunner* runner = m_runner ? m_runner() : nullptr;
    if (!runner) {
        finish();
        return;
    }
    m_step = Step::Sending;
    runner->sendGame(m_session.options().opponentAddress(), m_subject, m_body, m_session.gameFilePath());
}

void MoveMailing::sendFailed(int number, const QString& reason)
{
    settings::OptionsModel& options = m_session.options();
    // The one send failure that can be mended here: send() reads the new address from the options
    // and reuses the subject and body already built.
    if (number == mail::kUnknownRecipient) {
        const QString address = m_prompt.input(tr("You entered an invalid mail address. Please check that your "
                                                  "opponents address is correct:"),
                                               tr("Invalid Address"), options.opponentAddress());
        options.setOpponentAddress(address);
        // A cancelled box leaves the move unsent rather than asking for ever.
        if (address.isEmpty())
            finish();
        else
            send();
        return;
    }
    m_prompt.message(QStringLiteral(" ") + QString::number(number) + QStringLiteral(": ") + reason);
    finish();
}

void MoveMailing::finish()
{
    stopListening();
    m_step = Step::Idle;
    m_tray.show(TrayState::Plain);
    // Only what was allowed before start() comes back: if Load was already held back then, it
    // stays so.
    for (Command command : {Command::Load, Command::NewGame, Command::Exit})
        if (m_commandsBefore.allows(command))
            m_session.setAllowed({command}, true);
    // Comes last, when the step is Idle again, so that a slot may call start() at once.
    emit finished();
}

}  // namespace kestrin::session
