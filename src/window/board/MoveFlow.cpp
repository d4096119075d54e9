#include "window/board/MoveFlow.h"

#include "game/GameFile.h"
#include "game/GameModel.h"
#include "window/app/MainControls.h"
#include "window/board/BoardView.h"
#include "window/board/Pause.h"
#include "window/dialogs/Prompt.h"
#include "window/options/OptionsPane.h"
#include "session/MoveMailing.h"
#include "session/ReplyScan.h"
#include "window/tray/IconTray.h"
#include "window/tray/TrayPresenter.h"

#include <settings/OptionsModel.h>

#include <QAction>
#include <QLineEdit>
#include <QPushButton>

namespace kestrin::window {

MoveFlow::MoveFlow(const MainControls& controls, game::GameModel& model, const settings::OptionsModel& options,
                   OptionsPane& pane, Prompt& prompt, TrayPresenter& tray, session::MoveMailing& mail,
                   session::ReplyScan& replyScan, session::GameSession& session)
    : m_session(session), m_controls(controls), m_model(model), m_options(options), m_pane(pane), m_prompt(prompt),
      m_tray(tray), m_mail(mail), m_replyScan(replyScan)
{
    // The wait for the reply starts once the move is mailed (or left to the player to send).
    QObject::connect(&m_mail, &session::MoveMailing::finished, &m_mail, [this] {
        if (m_options.scan())
            m_replyScan.startAfterMove();
    });
}

void MoveFlow::cellClicked(int index)
{
    if (index < 0 || index >= game::kCellCount)
        return;
    m_tray.icon().setTrayFlag(true);
    makeMove(index);
}

void MoveFlow::makeMove(int index)
{
    const auto cell = game::Cell::fromIndex(index);
    if (!cell)
        return;
    if (m_pane.isOpen())
        m_pane.toggle();

    const QString path = m_session.gameFilePath();
    if (!game::canOpenGameFile(path)) {
        invalidFileMessage();
        return;
    }

    // While the move before this one pauses, the board takes no move either.
    std::optional<game::MoveRefusal> closed = m_model.boardRefusal();
    if (!closed && !m_controls.board->markerShown())
        closed = game::MoveRefusal::NotYourTurn;
    if (closed) {
        if (*closed == game::MoveRefusal::GameOver)
            m_prompt.message(tr("The game is over, face facts! Press 'New' to start a new game."));
        else
            m_prompt.message(tr("You've already done your move. Send the file %1 to your opponent and wait for "
                                "him/her to do his/her turn, place the return file from your opponent in the same "
                                "place and press 'Load'.")
                                 .arg(path));
        return;
    }

    const bool mailGame = m_options.isMailGame();
    const bool autoSend = m_options.autoMail();
    if (mailGame && autoSend && !m_options.opponentAddress().contains(u'@')) {
        m_prompt.message(tr("You've set mailing to 'Auto' but have either forgotten to enter your "
                            "opponents e-mail address or you have entered it incorrectly."));
        m_pane.toggle();  // opens the pane, so that the address can be put right
        return;
    }

    const game::MoveOutcome move = m_model.play(*cell);
    if (move.kind == game::MoveOutcome::Kind::Refused)
        return;  // a cell that holds a stone: nothing to say
    if (move.kind == game::MoveOutcome::Kind::Won)
        m_session.announceWin();

    // The new stone shows while the move pauses; the ring waits until the move is done.
    m_controls.board->setMoveUnderWay(true);
    if (m_model.style() == game::GameStyle::SinglePlayer)
        pause(0.01);
    pause(0.005);
    m_controls.board->setMoveUnderWay(false);

    if (!m_model.save(path)) {
        // Nothing is handed on from a file that does not hold the move: loading it would take
        // the move back, mailing it would send the old game. The board keeps the move, and
        // the next save writes it.
        invalidFileMessage();
        return;
    }

    if (mailGame) {
        if (autoSend) {
            m_mail.start();
        } else {
            m_manualNotice.moveNotMailed(path);
        }
    } else if (m_session.commands().allows(session::Command::Load)) {
        // The game goes on from its file; a won game holds Load back and stays as it ended.
        m_session.load();
    }
}

void MoveFlow::invalidFileMessage() { m_prompt.message(game::GameModel::invalidFileText(m_session.gameFilePath())); }

}  // namespace kestrin::window
