/*
 * Mails the current game file to the opponent through the session's mail service, asking the
 * player what to do when a step fails. Control runs through two stages: a sign-on loop that ends
 * with an open session or with the send mode set to manual, then a send loop that runs only when
 * sign-on needed no question. The tray shows the sending state for the whole call. The result is 1
 * when the caller should call again, and otherwise 0.
 */
#include "window/app/MailSender.h"

#include "game/GameModel.h"
#include "mail/MailService.h"
#include "window/dialogs/Prompt.h"
#include "window/tray/TrayPresenter.h"

#include <settings/OptionsModel.h>

#include <kestrin/Version.h>
#include <QLineEdit>

namespace kestrin::window {
namespace {

std::string utf8(const QString& text) { return text.toStdString(); }

// A missing service counts as session 0, the same as signed off, so the sign-on loop needs only
// one test for both.
int32_t sessionOf(const mail::MailService* mail) { return mail ? mail->sessionId() : 0; }

}  // namespace

MailSender::MailSender(const game::GameModel& model, settings::OptionsModel& options, Prompt& prompt,
                       TrayPresenter& tray, const session::GameSession& session)
    : m_model(model), m_options(options), m_prompt(prompt), m_tray(tray), m_session(session)
{}

// A result of 0 does not mean the mail went out: it also covers the switch to manual sending, a
// cancelled question and a send error already shown to the player.
int MailSender::sendGameByMail()
{
    mail::MailService* mail = m_session.mailService();
    const QString path = m_session.gameFilePath();
    // Stays 0 until a sign-on question has been answered; the branch after the loop uses this to
    // tell a first-try sign-on from one that took a Retry.
    int lastAnswer = 0;
    int result = 0;

    m_tray.show(TrayState::Sending);

    // Sign on; a failure asks Retry or Cancel, and Cancel switches to sending by hand.
    bool signedOn = false;
    while (!signedOn) {
        try {
            // A session that is already open is reused. The outcome is judged by the session
            // number, so a sign-on that returns without throwing but leaves it at 0 still counts
            // as failed.
            if (mail && mail->sessionId() == 0)
                mail->signOn();
            signedOn = sessionOf(mail) != 0;
        } catch (const std::exception&) {
            signedOn = false;
        }
        if (signedOn)
            break;
        lastAnswer = m_prompt.message(tr("There was an error singing on to mail. No Sessions handle "
                                         "was returned. Please check your Mail Service and try again."),
                                      tr("Kestrin' - Error Singing On to Mail"), Prompt::RetryCancel);
        if (lastAnswer == Prompt::Retry)
            continue;
        m_prompt.message(tr("Auto mail is not functioning properly at this time. You will need to manualy send the "
                            "save file (%1) to you %2.\n"
                            "Please include the game start time (%3) in the subject of the email incase your "
                            "opponent has the 'Scan for return mail' option enabled, so that his/her Kestrin' can "
                            "automatically load your move.\n"
                            "Mail has now been set to manual, when your mail account is working properly again, "
                            "you can set the option back to auto.")
                             .arg(path, m_options.opponentAddress(), m_model.startTime()));
        // Changes the mode in the running options; the number written below records the same
        // choice as a setting, if a writer has been supplied.
        m_options.setSendMode(settings::SendMode::Manual);
        if (m_writeNumberSetting)
            m_writeNumberSetting(QStringLiteral("AutoMail"), 0);
        break;
    }

    if (signedOn && lastAnswer != 0) {
        // Signed on only after a Retry: ask once more before sending, so the caller calls again.
        lastAnswer =
            m_prompt.message(tr("Kestrin' was unable to send the current gamefile automaticly. Please check that your "
                                "mail program is running and press Retry. To send the current game file manualy press "
                                "Cancel and attach the file %1")
                                 .arg(path),
                             tr("Unable to send gamefile automatily."), Prompt::RetryCancel);
        // With 1 the caller's next call finds the session open, asks nothing in the loop, keeps
        // lastAnswer at 0 and so reaches the sending branch. Cancel here leaves the send mode as
        // it is.
        if (lastAnswer == Prompt::Retry)
            result = 1;
    } else if (signedOn) {
        // Both conditions must hold: turn 1 with player 2 to move gives the challenge, while turn
        // 1 with player 1 to move, or turn 2, gives the ordinary subject.
        const bool firstMail = m_model.turnNumber() == 1 && m_model.currentPlayer() == 2;
        QString subject, body;
        if (firstMail) {
            // The subject and body are what the opponent's program reads: never translated.
            subject = QStringLiteral("You've been challenged to a game of Kestrin' by ") + m_model.player1Name() +
                      QStringLiteral(", Game: ") + m_model.startTime();
            // Tests whether a message is present, not whether it has text: an empty one still
            // replaces the standard greeting.
            const std::optional<QString>& personal = m_session.firstMessage();
            body = personal
                       ? QStringLiteral(" \n") + *personal
                       : QStringLiteral(" \nHello!\nIf you are unfamiliar with the game Kestrin' reply to this "
                                        "message and ask ") +
                             m_model.player1Name() + QStringLiteral(" how it is played, and where you can get it.");
        } else {
            subject = QStringLiteral("Kestrin' Game: ") + m_model.startTime();
            body = QStringLiteral(" \nThis is an automatic mail from Kestrin' ") + QString::fromLatin1(kVersion);
        }
        for (;;) {
            try {
                // The service is not null here, because a null one never yields the nonzero
                // session that this branch requires.
                mail->sendGame(utf8(m_options.opponentAddress()), utf8(subject), utf8(body), utf8(path));
                break;
            } catch (const mail::MailError& e) {
                if (e.number() == mail::kUnknownRecipient) {
                    const QString address =
                        m_prompt.input(tr("You entered an invalid mail address. Please check that your opponents "
                                          "address is correct:"),
                                       tr("Invalid Address"), m_options.opponentAddress());
                    // Stored before the retry, since the next pass reads the address from the
                    // options again.
                    m_options.setOpponentAddress(address);
                    // A cancelled box leaves the move unsent rather than asking for ever.
                    if (address.isEmpty())
                        break;
                    continue;
                }
                m_prompt.message(QStringLiteral(" ") + QString::number(e.number()) + QStringLiteral(": ") +
                                 QString::fromStdString(e.description()));
                break;
            } catch (const std::exception& e) {
                m_prompt.message(QStringLiteral(" ") + QString::number(mail::kGeneralFailure) + QStringLiteral(": ") +
                                 QString::fromUtf8(e.what()));
                break;
            }
        }
    }

    m_tray.show(TrayState::Plain);
    return result;
}

}  // namespace kestrin::window
