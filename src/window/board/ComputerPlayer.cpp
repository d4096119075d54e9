#include "window/board/ComputerPlayer.h"

#include "computer/Level.h"
#include "computer/SoundChoice.h"
#include "computer/StrongSearch.h"
#include "game/GameModel.h"
#include "window/board/BoardView.h"
#include "window/board/ComputerMove.h"
#include "window/board/MoveFlow.h"
#include "window/tray/TrayPresenter.h"

#include <settings/OptionsModel.h>

#include <QCoreApplication>
#include <QTimer>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>

namespace kestrin::window {

// The options keep the level by the number the store keeps, which is the computer's own.
static_assert(int(settings::ComputerLevel::Classic) == int(computer::Level::Classic));
static_assert(int(settings::ComputerLevel::Sound) == int(computer::Level::Sound));
static_assert(int(settings::ComputerLevel::Strongest) == int(computer::Level::Strongest));

ComputerPlayer::ComputerPlayer(game::GameModel& model, const settings::OptionsModel& options, MoveFlow& move,
                               TrayPresenter& tray, BoardView& board, QWidget& window)
    : m_model(model), m_options(options), m_move(move), m_tray(tray), m_board(board), m_window(window),
      m_search(std::make_unique<computer::StrongSearch>())
{
    connect(&m_watcher, &QFutureWatcherBase::finished, this, &ComputerPlayer::searchDone);
    // Another board than the one searched (a new game, another file): the answer is no use.
    // The thinking icon goes at once; whatever changed the board shows its own state after.
    connect(&m_model, &game::GameModel::boardChanged, this, [this] {
        if (m_thinking && !m_cancel && m_model.board() != m_searched) {
            cancel();
            m_board.setMoveUnderWay(false);
            m_tray.show(TrayState::Plain);
        }
    });
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &ComputerPlayer::cancel);
}

ComputerPlayer::~ComputerPlayer()
{
    m_cancel = true;
    m_watcher.waitForFinished();
}

void ComputerPlayer::cancel() { m_cancel = true; }

void ComputerPlayer::play()
{
    switch (static_cast<computer::Level>(m_options.computerLevel())) {
    case computer::Level::Classic:
        computerMove(m_model, m_move, m_tray, m_window);
        return;
    case computer::Level::Sound:
        m_tray.show(TrayState::Thinking);
        if (const auto cell = computer::chooseSoundCell(m_model.board(), game::Stone::Blue))
            m_move.makeMove(static_cast<int16_t>(*cell));
        m_tray.show(TrayState::Plain);
        m_window.setEnabled(true);
        return;
    case computer::Level::Strongest:
        break;
    }

    // A search still winding down after a cancel ends within moments; the searcher is then free.
    if (m_watcher.isRunning()) {
        m_cancel = true;
        m_watcher.waitForFinished();
    }
    m_cancel = false;
    m_thinking = true;
    m_searched = m_model.board();
    m_tray.show(TrayState::Thinking);
    m_board.setMoveUnderWay(true);  // no ring while the computer thinks
    m_window.setEnabled(true);      // New, Load, Options and Exit stay usable meanwhile
    computer::SearchLimits limits;
    limits.cancel = &m_cancel;
    m_watcher.setFuture(QtConcurrent::run(
        [this, board = m_searched, limits] { return m_search->choose(board, game::Stone::Blue, limits).cell; }));
    // The load that called puts the tray back to idle on its way out: thinking shows again after it.
    QTimer::singleShot(0, this, [this] {
        if (m_thinking && !m_cancel)
            m_tray.show(TrayState::Thinking);
    });
}

void ComputerPlayer::searchDone()
{
    if (!m_thinking)
        return;
    m_thinking = false;
    const std::optional<int> cell = m_watcher.future().result();
    const bool stillWanted = !m_cancel && m_model.board() == m_searched && m_model.computerToMove();
    if (stillWanted) {
        m_board.setMoveUnderWay(false);
        if (cell)
            m_move.makeMove(static_cast<int16_t>(*cell));
        m_tray.show(TrayState::Plain);
        m_window.setEnabled(true);
    }
    emit searchEnded();
}

}  // namespace kestrin::window
