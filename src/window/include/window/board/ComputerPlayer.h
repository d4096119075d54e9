#pragma once

#include "game/Board.h"

#include <QFutureWatcher>
#include <QObject>

#include <atomic>
#include <memory>
#include <optional>

class QWidget;

namespace kestrin::computer {
class StrongSearch;
}
namespace kestrin::game {
class GameModel;
}
namespace kestrin::settings {
class OptionsModel;
}

namespace kestrin::window {

class BoardView;
class MoveFlow;
class TrayPresenter;

/// The computer's answer at the level the options hold. Classic and Sound answer at once, inside
/// the load, as the rule-based opponent always has; Strongest thinks on a worker thread while
/// the window stays usable (the board takes no click meanwhile), and plays when the search is
/// done, unless the game has moved on: a new game, another file or the end of the program
/// cancels the search and its answer is dropped.
class ComputerPlayer : public QObject {
    Q_OBJECT
public:
    ComputerPlayer(game::GameModel& model, const settings::OptionsModel& options, MoveFlow& move, TrayPresenter& tray,
                   BoardView& board, QWidget& window);
    ~ComputerPlayer() override;

    /// The load's call when the computer is to move.
    void play();
    /// Whether the computer is thinking about a move it will play.
    bool thinking() const { return m_thinking && !m_cancel; }
    /// Stops the search; its answer, when it comes, is not played.
    void cancel();

signals:
    /// The search has ended, its answer played or dropped.
    void searchEnded();

private:
    void searchDone();

    game::GameModel& m_model;
    const settings::OptionsModel& m_options;
    MoveFlow& m_move;
    TrayPresenter& m_tray;
    BoardView& m_board;
    QWidget& m_window;
    std::unique_ptr<computer::StrongSearch> m_search;  // its table stays between moves; one search at a time
    QFutureWatcher<std::optional<int>> m_watcher;
    std::atomic<bool> m_cancel{false};
    game::Board m_searched{};
    bool m_thinking = false;
};

}  // namespace kestrin::window
