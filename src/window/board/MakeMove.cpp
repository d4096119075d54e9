#include "game/GameFile.h"
#include "window/board/BoardView.h"
#include "window/tray/IntervalTimer.h"
#include "window/board/Pause.h"
#include "window/dialogs/Prompt.h"
#include "window/app/TheGame.h"
#include "window/options/TheOptions.h"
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
    if (options.isOpen())
        press(m_btnOptions);

    const QString path = m_txtFilePath->text();
    if (!game::canOpenGameFile(path)) {
        invalidFileMessage();
        return;
    }

    // While the move before this one pauses, the board takes no move either.
    std::optional<game::MoveRefusal> closed = m_model.boardRefusal();
    if (!closed && !m_board->markerShown())
        closed = game::MoveRefusal::NotYourTurn;
    if (closed) {
        if (*closed == game::MoveRefusal::GameOver)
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

    const game::MoveOutcome move = m_model.play(index);
    if (move.kind == game::MoveOutcome::Kind::Refused)
        return;   // a cell that holds a stone: nothing to say
    if (move.kind == game::MoveOutcome::Kind::Won)
        CheckForWinner();

    // The new stone shows while the move pauses; the ring waits until the move is done.
    m_board->setMoveUnderWay(true);
    if (m_model.style() == game::GameStyle::SinglePlayer)
        Pause(0.01);
    Pause(0.005);
    m_board->setMoveUnderWay(false);

    if (!m_model.save(path)) {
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
