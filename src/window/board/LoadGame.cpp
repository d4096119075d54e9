/*
 * Reads the game file named in the path box into the model and brings the window in line with what
 * was read. An unreadable file only shows its problems; an invitation opens the name dialog; any
 * other game shows its winner, draw or next player. After that the paths meet again: the computer
 * may answer, the window is enabled unless an invitation waits, and the tray is set last. The
 * result is read anew after the computer's turn, so that order matters.
 */
#include "game/TurnText.h"
#include "mail/MailService.h"
#include "window/board/BoardView.h"
#include "window/tray/IconHolder.h"
#include "window/dialogs/PlainText.h"
#include "window/tray/IconTray.h"
#include "window/dialogs/NewGame2.h"
#include "window/dialogs/Prompt.h"
#include "window/app/TheGame.h"
#include "window/options/TheOptions.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace kestrin::window {
namespace {

QString fromText(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

void TheGame::Btn_LoadGame_Click()
{
    using game::GameResult;
    using game::LoadOutcome;
    TheOptions& options = *m_options;
    m_icoTry->setTipText(QStringLiteral("Kestrin' - Loading..."));
    m_icoTry->setIcon(m_iconHolder->loadIcon());
    m_icoTry->Update();
    m_lblSleep->hide();

    // The model clears the board before it reads, so no stones of an earlier game show.
    const LoadOutcome loaded = m_model.load(m_txtFilePath->text());
    // Cells are enabled even when the file proves unreadable.
    m_board->setCellsEnabled(true);
    if (loaded.kind == LoadOutcome::Kind::Unreadable) {
        for (const QString& problem : loaded.problems)
            m_prompt->message(problem);
        setEnabled(true);
    } else {
        m_lblTurn->setText(QStringLiteral("Turn# ") + QString::number(m_model.turnNumber()));
        m_lblTurn->show();
        // A style that is no game style leaves the pane's choice as it is.
        const int style = int(m_model.style());
        if (style <= 2)
            m_optionsModel.setGameStyle(settings::OptionsModel::styleFor(style));

        if (m_optionsModel.autoMail()) {
            setEnabled(false);
            // The mail that brought this game is done with; a failure here changes nothing.
            if (mail::MailService* mail = options.mailService(); mail && options.fetchedReply) {
                try {
                    mail->deleteReply(*options.fetchedReply);
                } catch (const std::exception&) {
                }
                options.fetchedReply.reset();
            }
        }

        m_txtOpp->setText(m_model.sender() + QStringLiteral(": ") + m_model.receivedMessage());

        // The game waits for the dialog's answer here, so no player label or result is shown yet.
        if (loaded.kind == LoadOutcome::Kind::Invitation) {
            m_icoTry->setTipText(QStringLiteral("Kestrin'"));
            m_icoTry->setIcon(windowIcon());
            m_icoTry->Update();
            setEnabled(false);
            NewGame2& dialog = *m_newGame2;
            const QString inviter = m_model.player1Name();
            dialog.introLabel()->setText(QStringLiteral("A new game has been started by ") + inviter +
                                     QStringLiteral(". Enter your name below. If you have set the mailing option "
                                                    "to 'Auto', check that your opponents e-mail address is "
                                                    "correct."));
            dialog.addressCaption()->setText(fromText(game::AddressCaption(inviter.toStdString())));
            dialog.opponentAddressEdit()->setText(m_optionsModel.opponentAddress());
            dialog.nameEdit()->setText(m_model.userName());
            // show() returns at once, so the rest of this method runs while the dialog is open;
            // the invitationPending() test below keeps the window disabled meanwhile.
            dialog.show();
            dialog.activateWindow();
            dialog.raise();
        } else {
            for (const QString& problem : loaded.problems)
                m_prompt->message(problem);
            switch (m_model.result().kind) {
            case GameResult::Kind::Won:
                // Called again at the end of this method. It returns at once unless the game is
                // won, and a repeat sets the same texts and icon.
                CheckForWinner();
                break;
            case GameResult::Kind::Draw:
                // CheckForWinner does nothing for a draw, so the text and the button are set here,
                // and the tray goes back to idle below.
                m_label1->setText(QStringLiteral("The game is a Draw. Press 'New' to play again."));
                m_btnLoadGame->setEnabled(false);
                break;
            case GameResult::Kind::Running:
                // Player 1's name is passed with true and player 2's with false, the same flag
                // that turnLabel in NewGames.cpp calls allowYou.
                m_lblPlayer->setText(
                    m_model.currentPlayer() == 1
                        ? fromText(game::TurnLabelText(m_model.player1Name().toStdString(), true))
                        : fromText(game::TurnLabelText(m_model.player2Name().toStdString(), false)));
                m_lblPlayer->show();
                break;
            }
        }
        // Reached for invitations and finished games too, but not for an unreadable file.
        m_board->setTokenShown(true);
    }

    // The computer answers only if the options say single player, the model says it is its turn
    // and a callback is set. If one of these fails, the window is enabled here, unless an
    // invitation is pending.
    if (m_optionsModel.gameStyle() == settings::GameStyle::SinglePlayer && m_model.computerToMove() &&
        m_computerMove)
        m_computerMove();
    else if (!m_model.invitationPending())   // the invitation keeps the board waiting
        setEnabled(true);

    // Asks the model again instead of using the switch above, because the computer's move may have
    // won the game since. A won game keeps its game over icon.
    if (m_model.result().kind != GameResult::Kind::Won) {
        m_icoTry->setTipText(QStringLiteral("Kestrin'"));
        m_icoTry->setIcon(windowIcon());
        m_icoTry->Update();
    }
    m_image1->setToolTip(plainToolTip(m_model.startTime()));
    m_image1->raise();
    // The computer's answer may have ended the game; its own end left the tray idle.
    CheckForWinner();
}

}  // namespace kestrin::window
