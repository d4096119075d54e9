#pragma once

#include <game/Board.h>

#include <QFutureWatcher>
#include <QObject>

#include <atomic>
#include <memory>
#include <optional>

namespace kestrin::computer {
class StrongSearch;
}

namespace kestrin::session {

class GameSession;

/// The computer's turn in a Single Player game, at the level the session's options hold.
/// Classic and Sound answer at once, inside `play`, as the rule-based opponent always has;
/// Strongest thinks on a worker thread and answers through the event loop, unless the game has
/// moved on: a new game, another file or the end of the program cancels the search and its
/// answer is dropped. The views hear of it through the signals; the move itself is theirs.
class ComputerTurn : public QObject {
    Q_OBJECT
public:
    explicit ComputerTurn(GameSession& session, QObject* parent = nullptr);
    ~ComputerTurn() override;

    /// The load's call when the computer is to move. A call while it thinks changes nothing:
    /// the search under way answers the same board.
    void play();
    /// Whether the computer is thinking about a move it will play.
    bool thinking() const { return m_thinking && !m_cancel; }
    /// Whether the turn is on: from its start until its answer's move is done, or the answer is
    /// not found or dropped.
    bool busy() const { return m_busy; }
    /// Stops the search; its answer, when it comes, is not played.
    void cancel();

signals:
    /// The computer plays `cell`.
    void cellChosen(kestrin::game::Cell cell);
    /// The turn has begun (true) or is over (false), its answer's move done, not found or dropped.
    void busyChanged(bool busy);
    /// `thinking()` has changed: the board is not the player's while the computer thinks.
    void thinkingChanged(bool thinking);
    /// The window is the player's again: the answer's move is done, or the search goes on in the
    /// background with New, Load, Options and Exit usable meanwhile.
    void handedBack();
    /// The search has ended, its answer played or dropped.
    void searchEnded();

private:
    void searchDone();
    /// Plays the answer found; the turn is over once the move it started is done.
    void answer(std::optional<game::Cell> cell);
    void end();
    void setBusy(bool busy);
    /// The game has moved on from the searched board: the answer is no use.
    void drop();

    GameSession& m_session;
    std::unique_ptr<computer::StrongSearch> m_search;  // made for the first search; its table stays between moves
    QFutureWatcher<std::optional<game::Cell>> m_watcher;
    std::atomic<bool> m_cancel{false};
    game::Board m_searched{};
    bool m_thinking = false;
    bool m_busy = false;
    /// The answer's move is under way: the turn ends when it is done.
    bool m_endsWithMove = false;
};

}  // namespace kestrin::session
