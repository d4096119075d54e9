/*
 * Loads a saved or mailed game into the main window. Btn_LoadGame_Click clears the board, reads
 * the file named in the path box and copies it into m_state, the cells and the options. It then
 * either asks for the second player's name in a new Mail game, shows a finished game or shows
 * whose turn it is. The closing steps also run after an unreadable file: the computer's turn or
 * enabling the window, the tray, and CheckForWinner last.
 */
#include "game/GameFile.h"
#include "game/TurnText.h"
#include "mail/MailService.h"
#include "window/IconHolder.h"
#include "window/PlainText.h"
#include "window/IconTray.h"
#include "window/ImageControl.h"
#include "window/NewGame2.h"
#include "window/Prompt.h"
#include "window/Shapes.h"
#include "window/Tags.h"
#include "window/TheGame.h"
#include "window/TheOptions.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>

namespace kestrin::window {
namespace {

// The value of a text's leading number, as the game status has always been read: leading
// blanks skipped, then an optional sign, digits and a decimal part; anything else ends it.
double leadingNumber(const QString& text)
{
    // " 2 x" gives 2 and ".5" gives 0.5; a text without a leading number gives 0, which stands for
    // neither player.
    static const QRegularExpression number(QStringLiteral("^\\s*([+-]?(\\d+\\.?\\d*|\\.\\d+))"));
    const auto m = number.match(text);
    return m.hasMatch() ? m.captured(1).toDouble() : 0.0;
}

QString fromFile(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

void TheGame::Btn_LoadGame_Click()
{
    TheOptions& options = *m_options;
    m_icoTry->setTipText(QStringLiteral("Kestrin' - Loading..."));
    m_icoTry->setIcon(m_iconHolder->ico_Load());
    m_icoTry->Update();
    m_lblSleep->hide();

    // A clean board: no stones of an earlier game may show through the cleared cells.
    for (int i = 0; i < game::kCellCount; ++i) {
        ImageControl* cell = Blue(i);
        cell->setEnabled(true);
        setCellCode(i, QString());
        cell->setPictureFrom(*m_gray);
    }
    setBackground(m_picRestore->pixmap());

    const auto file = game::loadGameFile(m_txtFilePath->text());
    if (!file) {
        invalidFileMessage();
        setEnabled(true);
    } else {
        m_state.TurnNumber = file->turnNumber;
        m_lblTurn->setText(QStringLiteral("Turn# ") + QString::number(m_state.TurnNumber));
        m_lblTurn->show();
        m_state.CurrentPlayer = file->currentPlayer;

        int stones = 0;
        for (int i = 0; i < game::kCellCount; ++i) {
            const std::string& code = file->cells[static_cast<size_t>(i)];
            ImageControl* cell = Blue(i);
            // A trailing 0 selects the second picture and leaves the cell enabled. The zero is not
            // kept: "10" is stored as "1".
            if (code == "1" || code == "10") {
                cell->setPictureFrom(code == "1" ? *m_red[0] : *m_red[1]);
                cell->setEnabled(code == "10");
                setCellCode(i, QStringLiteral("1"));
                ++stones;
            } else if (code == "2" || code == "20") {
                cell->setPictureFrom(code == "2" ? *m_blue[100] : *m_blue[101]);
                cell->setEnabled(code == "20");
                setCellCode(i, QStringLiteral("2"));
                ++stones;
            } else if (code == "11" || code == "22") {
                // These count as stones and block the cell, but its picture stays the one set
                // while clearing.
                cell->setEnabled(false);
                setCellCode(i, code == "11" ? QStringLiteral("1") : QStringLiteral("2"));
                ++stones;
            }
        }

        m_state.Player1Name = fromFile(file->player1Name);
        m_state.Player2Name = fromFile(file->player2Name);
        const QString status = fromFile(file->gameStatus);
        // m_state takes the number as it stands, even above 2; the decisions further down ask the
        // options model instead.
        m_state.GameStyle = file->gameStyle;
        // A style that is no game style leaves the pane's choice as it is.
        if (m_state.GameStyle <= 2)
            m_optionsModel.setGameStyle(settings::OptionsModel::styleFor(m_state.GameStyle));
        // A file from a later turn leaves the start time already held.
        if (m_state.TurnNumber == 1)
            m_state.GameStartTime = fromFile(file->gameStartTime);
        const QString message = fromFile(file->message);

        if (m_optionsModel.autoMail()) {
            setEnabled(false);
            // The mail that brought this game is done with; a failure here changes nothing.
            if (mail::MailService* mail = options.mailService(); mail && options.fetchedReply) {
                try {
                    mail->deleteReply(*options.fetchedReply);
                } catch (const std::exception&) {
                }
                // Forgotten even when deleting failed, so a later load does not try the same mail
                // again.
                options.fetchedReply.reset();
            }
        }

        // CurrentPlayer is the one to move now, so the message is the other player's: with 1 to
        // move it appears under Player2Name.
        const QString sender = m_state.CurrentPlayer == 1 ? m_state.Player2Name : m_state.Player1Name;
        m_txtOpp->setText(sender + QStringLiteral(": ") + message);

        if (m_state.TurnNumber == 1 && m_optionsModel.isMailGame()) {
            m_icoTry->setTipText(QStringLiteral("Kestrin'"));
            m_icoTry->setIcon(windowIcon());
            m_icoTry->Update();
            setEnabled(false);
            NewGame2& dialog = *m_newGame2;
            dialog.Label2()->setText(QStringLiteral("A new game has been started by ") + m_state.Player1Name +
                                     QStringLiteral(". Enter your name below. If you have set the mailing option "
                                                    "to 'Auto', check that your opponents e-mail address is "
                                                    "correct."));
            dialog.Label4()->setText(fromFile(game::AddressCaption(m_state.Player1Name.toStdString())));
            dialog.Txt_OppMail()->setText(m_optionsModel.opponentAddress());
            dialog.Txt_P2Name()->setText(m_state.UserName);
            // Must be set before the closing steps, which leave the window disabled while this tag
            // reads "Show".
            setTag(&dialog, QStringLiteral("Show"));
            dialog.show();
            dialog.activateWindow();
            dialog.raise();
        } else {
            setGameStatus(status);
            bool turn = true;
            if (!status.isEmpty()) {
                const double value = leadingNumber(status);
                if (value == 1 || value == 2) {
                    CheckForWinner();
                    // Needed because CheckForWinner returns before hiding the marker when the
                    // board holds no line.
                    m_marker->hide();
                    turn = false;
                } else {
                    m_prompt->message(QStringLiteral("Error reading game status in Tag. (") + status +
                                      QStringLiteral(")"));
                    // An unknown status is dropped and play goes on: turn stays true, so the label
                    // and marker below appear.
                    setGameStatus(QString());
                }
            } else if (stones == 100) {
                // If the full board also holds a winning line, the closing CheckForWinner replaces
                // this text.
                m_label1->setText(QStringLiteral("The game is a Draw. Press 'New' to play again."));
                m_btnLoadGame->setEnabled(false);
                turn = false;
            }
            if (turn) {
                if (m_state.CurrentPlayer == 1) {
                    m_red[0]->raise();
                    m_lblPlayer->setText(fromFile(game::TurnLabelText(m_state.Player1Name.toStdString(), true)));
                } else {
                    m_blue[100]->raise();
                    m_lblPlayer->setText(fromFile(game::TurnLabelText(m_state.Player2Name.toStdString(), false)));
                }
                m_lblPlayer->show();
                m_marker->show();
            }
        }
        showTurnToken();
    }

    // When the computer is to move, enabling the window is left to m_computerMove; if none is set,
    // the other branch applies.
    if (m_optionsModel.gameStyle() == settings::GameStyle::SinglePlayer && !isShown(m_line1) && m_state.CurrentPlayer == 2 && m_computerMove)
        m_computerMove();
    else if (tag(m_newGame2.get()) != QStringLiteral("Show"))   // the invitation keeps the board waiting
        setEnabled(true);

    // While the line shows, the tray keeps the Game Over icon and tip from CheckForWinner.
    if (!isShown(m_line1)) {
        m_icoTry->setTipText(QStringLiteral("Kestrin'"));
        m_icoTry->setIcon(windowIcon());
        m_icoTry->Update();
    }
    m_image1->setToolTip(plainToolTip(m_state.GameStartTime));
    m_image1->raise();
    // Comes last so that a winning line lies above m_image1 and its icon and tip replace the ones
    // just set.
    CheckForWinner();
}

}  // namespace kestrin::window
