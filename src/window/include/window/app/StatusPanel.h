#pragma once
/// The texts and the turn token beside the board: the turn counter ("Lbl_Turn"), the turn line
/// ("Lbl_Player"), the status line ("Label1") and the token, drawn from the game as the session
/// starts, loads and ends it. Once the game is over the line and token show no one to move, and
/// while a mailed move waits for its reply the line names the player whose move is awaited.

#include <game/GameModel.h>

#include <QFont>
#include <QObject>

class QLabel;

namespace kestrin::session {
class GameSession;
}

namespace kestrin::window {

class BoardView;

class StatusPanel : public QObject {
    Q_OBJECT
public:
    StatusPanel(const session::GameSession& session, QLabel& turnLabel, QLabel& playerLabel, QLabel& statusLabel,
                BoardView& board, QObject* parent = nullptr);

private:
    /// The model changed: a game over or a reply awaited shows in the turn line.
    void update();
    void showGameOver();
    void showStatus();
    void showTurnCounter();
    /// The turn line for `name`; "You" reads "your" only with `allowYou`.
    void showTurnOf(const QString& name, bool allowYou);
    void showStarted();
    void showLoaded(game::LoadOutcome::Kind kind);
    void showDeclined();

    const session::GameSession& m_session;
    const game::GameModel& m_model;
    QLabel& m_turnLabel;
    QLabel& m_playerLabel;
    QLabel& m_statusLabel;
    BoardView& m_board;
    QFont m_statusFont;  // the status line's own size: a long text is fitted from it
    bool m_awaiting = false;
};

}  // namespace kestrin::window
