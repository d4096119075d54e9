#pragma once
/// The turn line ("Lbl_Player") and the turn token beside the board, kept true to the game:
/// once the game is over they show no one to move, and while a mailed move waits for its reply
/// the line names the player whose move is awaited. The flows still write the line when a game
/// starts or is loaded; this only keeps it from contradicting the game afterwards.

#include <QObject>

class QLabel;

namespace kestrin::game {
class GameModel;
}

namespace kestrin::window {

class BoardView;

class StatusPanel : public QObject {
    Q_OBJECT
public:
    StatusPanel(const game::GameModel& model, QLabel& playerLabel, BoardView& board, QObject* parent = nullptr);

    /// The turn line while a reply is awaited from `name`.
    static QString awaitedText(const QString& name);
    /// The game has ended in a way the model does not record (a full board found while waiting).
    void showGameOver();

private:
    void update();

    const game::GameModel& m_model;
    QLabel& m_playerLabel;
    BoardView& m_board;
    bool m_awaiting = false;
};

}  // namespace kestrin::window
