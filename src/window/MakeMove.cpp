#include "game/GameFile.h"
#include "window/IntervalTimer.h"
#include "window/ImageControl.h"
#include "window/Pause.h"
#include "window/Prompt.h"
#include "window/Shapes.h"
#include "window/Tags.h"
#include "window/TheGame.h"
#include "window/TheOptions.h"
#include "window/scan/ReplyScan.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace kestrin::window {

void TheGame::MakeMove(int16_t index)
{
    if (index < 0 || index >= game::kCellCount)
        return;
    TheOptions& options = *m_options;
    if (options.OptionsShown != 0)
        press(m_btnOptions);

    const QString path = m_txtFilePath->text();
    if (!game::canOpenGameFile(path)) {
        invalidFileMessage();
        return;
    }

    if (!isShown(m_marker)) {
        if (isShown(m_line1))
            m_prompt->message(QStringLiteral("The game is over, face facts! Press 'New' to start a new game."));
        else
            m_prompt->message(QStringLiteral("You've already done your move. Send the file ") + path +
                              QStringLiteral(" to your opponent and wait for him/her to do his/her turn, place "
                                             "the return file from your opponent in the same place and press "
                                             "'Load'."));
        return;
    }

    const bool mailGame = m_optionsModel.isMailGame();
    const bool autoSend = m_optionsModel.autoMail();
    if (mailGame && autoSend && !m_optionsModel.opponentAddress().contains(u'@')) {
        m_prompt->message(QStringLiteral("You've set mailing to 'Auto' but have either forgotten to enter your "
                                         "opponents e-mail address or you have entered it incorrectly."));
        press(m_btnOptions);   // opens the pane, so that the address can be put right
        return;
    }

    if (!cellCode(index).isEmpty())
        return;

    ImageControl* cell = Blue(index);
    if (m_state.CurrentPlayer == 1) {
        cell->setPictureFrom(*m_red[0]);
        setCellCode(index, QStringLiteral("10"));
    } else {
        cell->setPictureFrom(*m_blue[100]);
        setCellCode(index, QStringLiteral("20"));
    }
    m_marker->hide();

    CheckForWinner();

    if (m_state.CurrentPlayer == 2) {
        ++m_state.TurnNumber;
        m_state.CurrentPlayer = 1;
    } else {
        m_state.CurrentPlayer = 2;
    }

    m_marker->hide();
    if (m_state.Player2Name == QStringLiteral("The Computer"))
        Pause(0.01);
    Pause(0.005);
    SnapshotBoard();

    // After a Mail move the board waits for the opponent's file: the marker stays hidden
    // until the next load, so a second click is told so.
    if (!isShown(m_line1) && !mailGame)
        m_marker->show();

    game::GameFileContents file;
    file.turnNumber = m_state.TurnNumber;
    file.currentPlayer = m_state.CurrentPlayer;
    file.cells = cells();
    file.player1Name = m_state.Player1Name.toStdString();
    file.player2Name = m_state.Player2Name.toStdString();
    file.gameStatus = GameStatus().toStdString();
    file.gameStartTime = m_state.GameStartTime.toStdString();
    file.message = m_txtYou->text().toStdString();
    file.gameStyle = m_state.GameStyle;
    int stones = m_state.StoneCount;
    const bool saved = game::saveGameFile(path, file, stones);
    m_state.StoneCount = static_cast<uint8_t>(stones);
    if (!saved) {
        // Nothing is handed on from a file that does not hold the move: loading it would take
        // the move back, mailing it would send the old game. The board keeps the move, and
        // the next save writes it.
        invalidFileMessage();
        return;
    }

    if (mailGame) {
        if (autoSend) {
            while (SendGameByMail() == 1) {
            }
            if (m_optionsModel.scan()) {
                m_btnLoadGame->setEnabled(false);
                m_btnNew->setEnabled(false);
                m_btnExit->setEnabled(false);
                replyScan().startAfterMove();
            }
        }
    } else {
        press(m_btnLoadGame);
    }
}

}  // namespace kestrin::window
