#include "session/ComputerTurn.h"

#include "session/GameSession.h"
#include "session/MoveStep.h"

#include <computer/Level.h>
#include <computer/LevelChoice.h>
#include <computer/StrongSearch.h>
#include <game/GameModel.h>
#include <settings/OptionsModel.h>

#include <QCoreApplication>
#include <QtConcurrent/QtConcurrentRun>

namespace kestrin::session {

// The options keep the level by the number the store keeps, which is the computer's own.
static_assert(int(settings::ComputerLevel::Classic) == int(computer::Level::Classic));
static_assert(int(settings::ComputerLevel::Sound) == int(computer::Level::Sound));
static_assert(int(settings::ComputerLevel::Strongest) == int(computer::Level::Strongest));

ComputerTurn::ComputerTurn(GameSession& session, QObject* parent) : QObject(parent), m_session(session)
{
    connect(&m_watcher, &QFutureWatcherBase::finished, this, &ComputerTurn::searchDone);
    // Another board than the one searched (another file, a new game): the answer is no use.
    connect(&m_session.model(), &game::GameModel::boardChanged, this, [this] {
        if (thinking() && m_session.model().board() != m_searched)
            drop();
    });
    connect(&m_session, &GameSession::gameStarted, this, [this] {
        if (thinking())
            drop();
    });
    // The answer's move runs on after its cell is chosen: the turn ends with it.
    connect(&m_session.moveStep(), &MoveStep::phaseChanged, this, [this](MoveStep::Phase phase) {
        if (m_endsWithMove && phase == MoveStep::Phase::Idle) {
            m_endsWithMove = false;
            end();
        }
    });
    if (auto* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &ComputerTurn::cancel);
}

ComputerTurn::~ComputerTurn()
{
    m_cancel = true;
    m_watcher.waitForFinished();
}

void ComputerTurn::cancel()
{
    const bool wasThinking = thinking();
    m_cancel = true;
    if (wasThinking)
        emit thinkingChanged(false);
}

void ComputerTurn::drop()
{
    cancel();
    setBusy(false);
}

void ComputerTurn::play()
{
    if (thinking())
        return;
    const game::GameModel& model = m_session.model();
    const auto level = static_cast<computer::Level>(m_session.options().computerLevel());
    if (level != computer::Level::Strongest) {
        setBusy(true);
        answer(computer::chooseCellAt(level, model.board(), model.turnNumber()));
        return;
    }

    // A search still winding down after a cancel ends within moments; the searcher is then free.
    if (m_watcher.isRunning()) {
        m_cancel = true;
        m_watcher.waitForFinished();
    }
    // Its table is megabytes, which a start that never plays the Strongest level does not need.
    if (!m_search)
        m_search = std::make_unique<computer::StrongSearch>();
    m_cancel = false;
    m_thinking = true;
    m_searched = model.board();
    setBusy(true);
    emit thinkingChanged(true);
    emit handedBack();
    computer::SearchLimits limits;
    limits.cancel = &m_cancel;
    m_watcher.setFuture(QtConcurrent::run(
        [this, board = m_searched, limits] { return m_search->choose(board, game::Stone::Blue, limits).cell; }));
}

void ComputerTurn::answer(std::optional<game::Cell> cell)
{
    if (cell)
        emit cellChosen(*cell);
    if (m_session.moveStep().phase() != MoveStep::Phase::Idle) {
        m_endsWithMove = true;
        return;
    }
    end();
}

void ComputerTurn::end()
{
    setBusy(false);
    emit handedBack();
}

void ComputerTurn::setBusy(bool busy)
{
    m_busy = busy;
    emit busyChanged(busy);
}

void ComputerTurn::searchDone()
{
    if (!m_thinking)
        return;
    const bool wasThinking = thinking();
    m_thinking = false;
    const std::optional<game::Cell> cell = m_watcher.future().result();
    if (wasThinking) {
        emit thinkingChanged(false);
        const game::GameModel& model = m_session.model();
        if (model.board() == m_searched && model.computerToMove()) {
            answer(cell);
        } else {
            setBusy(false);
        }
    }
    emit searchEnded();
}

}  // namespace kestrin::session
