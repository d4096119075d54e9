/*
 * Sends the save file to the opponent as a method of the main window, in the same steps as
 * MailSender::sendGameByMail but with its own code, so a change to one does not reach the other.
 * Here the service comes from the options pane, the tray icon is set directly and the texts do not
 * go through tr(). Control runs from sign-on through the choice of message to the send loop, and
 * the icon is restored at the end.
 */
#include "mail/MailService.h"
#include "window/tray/IconHolder.h"
#include "window/tray/IconTray.h"
#include "window/dialogs/Prompt.h"
#include "window/app/TheGame.h"
#include "window/options/TheOptions.h"

#include <kestrin/Version.h>
#include <QLineEdit>
#include <QRadioButton>

namespace kestrin::window {
namespace {

std::string utf8(const QString& text) { return text.toStdString(); }

int32_t sessionOf(const mail::MailService* mail) { return mail ? mail->sessionId() : 0; }

}  // namespace

int TheGame::SendGameByMail()
{
    TheOptions& options = *m_options;
    // Null once MailSetup is destroyed, as its destructor clears the pane's service; a call then
    // takes the sign-on failure path.
    mail::MailService* mail = options.mailService();
    const QString path = m_txtFilePath->text();
    int lastAnswer = 0;
    int result = 0;

    m_icoTry->setTipText(QStringLiteral("Kestrin' - Sending..."));
    m_icoTry->setIcon(m_iconHolder->sendIcon());
    m_icoTry->Update();

    // Sign on; a failure asks Retry or Cancel, and Cancel switches to sending by hand.
    bool signedOn = false;
    while (!signedOn) {
        try {
            // An open session is reused. The service that MailSetup installs reports 0 until its
            // mail module is loaded, so the first signOn() is also what loads the module.
            if (mail && mail->sessionId() == 0)
                mail->signOn();
            signedOn = sessionOf(mail) != 0;
        } catch (const std::exception&) {
            signedOn = false;
        }
        if (signedOn)
            break;
        lastAnswer = m_prompt->message(QStringLiteral("There was an error singing on to mail. No Sessions handle "
                                                      "was returned. Please check your Mail Service and try again."),
                                       QStringLiteral("Kestrin' - Error Singing On to Mail"), Prompt::RetryCancel);
        if (lastAnswer == Prompt::Retry)
            continue;
        m_prompt->message(
            QStringLiteral("Auto mail is not functioning properly at this time. You will need to manualy send the "
                           "save file (") +
            path + QStringLiteral(") to you ") + m_optionsModel.opponentAddress() + QStringLiteral(".") + u'\n' +
            QStringLiteral("Please include the game start time (") + m_model.startTime() +
            QStringLiteral(") in the subject of the email incase your opponent has the 'Scan for return mail' "
                           "option enabled, so that his/her Kestrin' can automatically load your move.") +
            u'\n' +
            QStringLiteral("Mail has now been set to manual, when your mail account is working properly again, you "
                           "can set the option back to auto."));
        // The options model and the stored value are changed together so that the two agree; where
        // no writer is set, only the model changes.
        m_optionsModel.setSendMode(settings::SendMode::Manual);
        if (m_writeNumberSetting)
            m_writeNumberSetting(QStringLiteral("AutoMail"), 0);
        break;
    }

    // Both tests are needed: fail, Retry, fail, Cancel leaves lastAnswer set but signedOn false,
    // so neither branch runs and the result is 0. Fail, Retry, success comes in here, and nothing
    // is sent in this call.
    if (signedOn && lastAnswer != 0) {
        // Signed on only after a Retry: ask once more before sending, so the caller calls again.
        lastAnswer = m_prompt->message(
            QStringLiteral("Kestrin' was unable to send the current gamefile automaticly. Please check that your "
                           "mail program is running and press Retry. To send the current game file manualy press "
                           "Cancel and attach the file ") +
                path,
            QStringLiteral("Unable to send gamefile automatily."), Prompt::RetryCancel);
        if (lastAnswer == Prompt::Retry)
            result = 1;
    } else if (signedOn) {
        // Turn 1 with player 2 current gives the challenge; turn 1 with player 1, or turn 2 with
        // player 2, gives the plain game mail.
        const bool firstMail = m_model.turnNumber() == 1 && m_model.currentPlayer() == 2;
        QString subject, body;
        if (firstMail) {
            subject = QStringLiteral("You've been challenged to a game of Kestrin' by ") + m_model.player1Name() +
                      QStringLiteral(", Game: ") + m_model.startTime();
            const std::optional<QString> personal = m_personalMessage ? m_personalMessage() : std::nullopt;
            // Tests whether a message was given, not whether it has text: an empty one still
            // replaces the standard greeting.
            body = personal ? QStringLiteral(" \n") + *personal
                            : QStringLiteral(" \nHello!\nIf you are unfamiliar with the game Kestrin' reply to this "
                                             "message and ask ") +
                                  m_model.player1Name() +
                                  QStringLiteral(" how it is played, and where you can get it.");
        } else {
            subject = QStringLiteral("Kestrin' Game: ") + m_model.startTime();
            body = QStringLiteral(" \nThis is an automatic mail from Kestrin' ") + QString::fromLatin1(kVersion);
        }
        // Goes round again only for an unknown recipient with a non-empty new address. Success,
        // another error or an empty address leaves the loop, and result stays 0 in all these
        // cases.
        for (;;) {
            try {
                mail->sendGame(utf8(m_optionsModel.opponentAddress()), utf8(subject), utf8(body), utf8(path));
                break;
            } catch (const mail::MailError& e) {
                if (e.number() == mail::kUnknownRecipient) {
                    const QString address = m_prompt->input(
                        QStringLiteral("You entered an invalid mail address. Please check that your opponents "
                                       "address is correct:"),
                        QStringLiteral("Invalid Address"), m_optionsModel.opponentAddress());
                    m_optionsModel.setOpponentAddress(address);
                    // A cancelled box leaves the move unsent rather than asking for ever.
                    if (address.isEmpty())
                        break;
                    continue;
                }
                m_prompt->message(QStringLiteral(" ") + QString::number(e.number()) + QStringLiteral(": ") +
                                  QString::fromStdString(e.description()));
                break;
            } catch (const std::exception& e) {
                m_prompt->message(QStringLiteral(" ") + QString::number(mail::kGeneralFailure) +
                                  QStringLiteral(": ") + QString::fromUtf8(e.what()));
                break;
            }
        }
    }

    // Puts back the tip and picture that startUp() gave the icon. Nothing above returns early, so
    // a cancelled sign-on or a failed send that was reported to the player comes through here too.
    m_icoTry->setTipText(QStringLiteral("Kestrin'"));
    m_icoTry->setIcon(windowIcon());
    m_icoTry->Update();
    return result;
}

}  // namespace kestrin::window
