#pragma once
/// A player's move, from the cell's click to the game handed on.

#include <game/Cell.h>

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

namespace kestrin::session {

class GameSession;
class ReplyScan;

/// Places a stone of the player to move, shows a win, lets the stone show for a moment, saves
/// the game file and hands the game on: mailed, and the reply awaited, in a Mail game; loaded
/// again in the other styles. The board takes no move while one is under way.
class MoveStep : public QObject {
    Q_OBJECT
public:
    enum class Phase {
        Idle,          ///< the board takes a move
        ShowingStone,  ///< the new stone shows before the game is saved
        Mailing,       ///< the saved move is being mailed
    };
    /// How long the new stone shows before the save; a Single Player game's longer, so that the
    /// player's stone shows before the computer's answer.
    static constexpr int kStoneShowsMs = 5;
    static constexpr int kSinglePlayerStoneShowsMs = 15;

    explicit MoveStep(GameSession& session, QObject* parent = nullptr);

    Phase phase() const { return m_phase; }
    /// The move at `cell` of the player to move; a refusal is told through the prompt.
    void playAt(game::Cell cell);
    /// What mails the saved move; its end calls `moveMailed`. Unset, the move counts as mailed.
    void setMailMove(std::function<void()> mailMove) { m_mailMove = std::move(mailMove); }
    /// The saved move has been mailed (or the mailing given up): the wait for the reply starts
    /// when scanning is on, and the board takes a move again.
    void moveMailed();
    /// The wait for the reply that a mailed move starts.
    void setReplyScan(ReplyScan* scan) { m_replyScan = scan; }
    /// The program ends while the stone shows: the move is saved and handed on at once, not lost.
    void finishNow();

signals:
    void phaseChanged(kestrin::session::MoveStep::Phase phase);
    /// A move is asked for, before any check: the options pane makes way for the board.
    void moveAsked();
    /// Mail is to go out by itself, but the opponent's address is no address: it is to be put right.
    void opponentAddressWanted();

private:
    void stoneShown();
    void setPhase(Phase phase);
    void tell(const QString& text);
    /// A Mail game's move saved and not mailed: the first such move of a run says to send the
    /// file by hand.
    void moveNotMailed(const QString& path);

    GameSession& m_session;
    Phase m_phase = Phase::Idle;
    QTimer m_stoneShows;
    std::function<void()> m_mailMove;
    ReplyScan* m_replyScan = nullptr;
    /// What the move was asked with: its file and how it is handed on.
    QString m_path;
    bool m_mailGame = false;
    bool m_autoMail = false;
    bool m_toldToSendByHand = false;
};

}  // namespace kestrin::session
