#pragma once

#include <cstdint>
#include <optional>

#include <QObject>
#include <QString>
#include <QStringList>

#include "game/Board.h"
#include "game/WinCheck.h"

namespace kestrin::game {

/// The game style, as the game file's last record and the options pane number it.
enum class GameStyle : uint8_t { Mail = 0, Local = 1, SinglePlayer = 2 };

/// How the game stands: running, won (with the five when the board holds one) or drawn.
struct GameResult {
    enum class Kind { Running, Won, Draw };
    Kind kind = Kind::Running;
    /// The winner, 1 or 2, when won: the owner of the line, else the player the file names.
    int winner = 0;
    std::optional<WinLine> line;

    bool isOver() const { return kind != Kind::Running; }
    bool operator==(const GameResult&) const = default;
};

/// Why the board did not take a move.
enum class MoveRefusal {
    /// The game has been won.
    GameOver,
    /// The board is closed without a win: the move is done and the opponent's file awaited,
    /// the board is full, or there is no game yet.
    NotYourTurn,
    /// The cell holds a stone; the player is told nothing.
    CellTaken,
};

/// What a move did.
struct MoveOutcome {
    enum class Kind { Placed, Refused, Won, Draw };
    Kind kind = Kind::Placed;
    MoveRefusal refusal = MoveRefusal::GameOver;    ///< only when refused
    std::optional<WinLine> line;                    ///< only when won
    bool operator==(const MoveOutcome&) const = default;
};

/// What a load did, and what the player must be told, in order.
struct LoadOutcome {
    enum class Kind {
        /// The file's game is on the board.
        Loaded,
        /// A Mail game's first file: the receiving player is invited and must answer.
        Invitation,
        /// The path could not be opened: the board is cleared, nothing else is read.
        Unreadable,
    };
    Kind kind = Kind::Loaded;
    /// Message texts for the player (the unreadable path, a game status that is no status).
    QStringList problems;
};

/// The game's state and rules, with no widgets: the board, whose turn it is, the players,
/// the result, the style, and whether the board takes a move or waits for the opponent.
/// The window paints it and its flows call it; every change is signalled.
class GameModel : public QObject {
    Q_OBJECT
public:
    explicit GameModel(QObject* parent = nullptr);

    // --- the state ---
    const Board& board() const { return m_board; }
    Stone stone(Cell cell) const { return stoneAt(m_board, cell); }
    /// The stone shown lightened: the newest of the file loaded, or the move just made.
    std::optional<Cell> lastMove() const { return m_lastMove; }
    /// Stones on the board; 100 is a full board.
    int stoneCount() const;
    /// Goes up when player 2 completes a move; the first moves of both players are turn 1.
    int turnNumber() const { return m_turnNumber; }
    /// 1 (red, moves first) or 2 (blue); a file may say anything, which places blue stones.
    int currentPlayer() const { return m_currentPlayer; }
    QString player1Name() const { return m_player1Name; }
    QString player2Name() const { return m_player2Name; }
    /// The player whose name goes with the message received: the one who made the last move.
    QString sender() const { return m_currentPlayer == 1 ? m_player2Name : m_player1Name; }
    const GameResult& result() const { return m_result; }
    GameStyle style() const { return m_style; }
    /// Names a Mail game in its file and mail subjects; empty for Local games.
    QString startTime() const { return m_startTime; }
    /// The message that came with the file last loaded.
    QString receivedMessage() const { return m_receivedMessage; }
    /// The message that goes with the next move.
    QString outgoingMessage() const { return m_outgoingMessage; }
    /// The local player's own name, offered by the new-game and invitation dialogs.
    QString userName() const { return m_userName; }
    /// Whether the board takes a move now.
    bool takesMove() const { return m_takesMove; }
    /// Why a move would be refused before any cell is looked at; nothing when the board is open.
    std::optional<MoveRefusal> boardRefusal() const;
    /// A Mail game's first file has been loaded and the invited player has not answered yet.
    bool invitationPending() const { return m_invitationPending; }
    /// A mailed move waits for the opponent's reply, which the inbox scan looks for.
    bool awaitingReply() const { return m_awaitingReply; }
    /// A Single Player game, running, with the computer (player 2) to move.
    bool computerToMove() const;

    // --- what the player and the options change ---
    void setStyle(GameStyle style);
    void setOutgoingMessage(const QString& message);
    void setUserName(const QString& name);
    void setStartTime(const QString& startTime);
    /// The opponent's name as a game file names it (start-up's resume question reads it).
    void setPlayer2Name(const QString& name);
    void setAwaitingReply(bool awaiting);
    /// The turn and the player to move before any game exists (start-up sets both to 1).
    void setTurn(int turnNumber, int currentPlayer);

    // --- the rules ---
    /// An empty, open board: turn 1, player 1 to move, running.
    void newGame(GameStyle style, const QString& player1Name, const QString& player2Name, const QString& startTime);
    /// Places the stone of the player to move, looks for five in a row and passes the turn.
    /// A Mail move closes the board until the opponent's file is loaded; a win or a full
    /// board ends the game.
    MoveOutcome play(Cell cell);
    /// Rebuilds the game from a game file.
    LoadOutcome load(const QString& path);
    /// The invited player accepts: their name, and the board opens for their first move.
    void acceptInvitation(const QString& player2Name);
    /// The invited player declines: an empty board; nothing else changes.
    void declineInvitation();
    /// Writes the game file as a move leaves it. false when the path cannot be written.
    bool save(const QString& path) const;

    /// The message for a path that is no usable game file.
    static QString invalidFileText(const QString& path);

signals:
    /// Stones, the last move or the win line changed.
    void boardChanged();
    /// Anything else changed (turn, players, result, style, messages, the board's openness).
    void changed();

private:
    void clearBoard();

    Board m_board{};
    std::optional<Cell> m_lastMove;
    /// The last move was placed here, not read from a file: a save marks it as the newest.
    bool m_lastMovePlayed = false;
    uint8_t m_turnNumber = 1;
    uint8_t m_currentPlayer = 1;
    QString m_player1Name;
    QString m_player2Name;
    GameResult m_result;
    GameStyle m_style = GameStyle::Mail;
    QString m_startTime;
    QString m_receivedMessage;
    QString m_outgoingMessage;
    QString m_userName;
    bool m_takesMove = false;
    bool m_invitationPending = false;
    bool m_awaitingReply = false;
};

}  // namespace kestrin::game
