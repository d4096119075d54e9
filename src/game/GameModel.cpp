#include "game/GameModel.h"

#include <algorithm>

#include <QRegularExpression>

#include "game/GameFile.h"

namespace kestrin::game {
namespace {

// The highest turn the file's byte holds: the counter stops there rather than wrap to 0,
// which would read as a game too young to have a five.
constexpr int kLastTurn = 255;

// The value of a text's leading number, as the game status has always been read: leading
// blanks skipped, then an optional sign, digits and a decimal part; anything else ends it.
double leadingNumber(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("^\\s*([+-]?(\\d+\\.?\\d*|\\.\\d+))"));
    const auto m = number.match(text);
    return m.hasMatch() ? m.captured(1).toDouble() : 0.0;
}

QString fromFile(const std::string& text) { return QString::fromStdString(text); }

MoveOutcome refused(MoveRefusal why)
{
    MoveOutcome out;
    out.kind = MoveOutcome::Kind::Refused;
    out.refusal = why;
    return out;
}

}  // namespace

GameModel::GameModel(QObject* parent) : QObject(parent) {}

int GameModel::stoneCount() const
{
    return int(std::count_if(m_board.begin(), m_board.end(), [](Stone s) { return s != Stone::Empty; }));
}

std::optional<MoveRefusal> GameModel::boardRefusal() const
{
    if (m_takesMove)
        return std::nullopt;
    return m_result.kind == GameResult::Kind::Won ? MoveRefusal::GameOver : MoveRefusal::NotYourTurn;
}

bool GameModel::computerToMove() const
{
    return m_style == GameStyle::SinglePlayer && !m_result.isOver() && !m_invitationPending && m_currentPlayer == 2;
}

void GameModel::setStyle(GameStyle style)
{
    if (m_style == style)
        return;
    m_style = style;
    emit changed();
}

void GameModel::setOutgoingMessage(const QString& message)
{
    if (m_outgoingMessage == message)
        return;
    m_outgoingMessage = message;
    emit changed();
}

void GameModel::setUserName(const QString& name)
{
    if (m_userName == name)
        return;
    m_userName = name;
    emit changed();
}

void GameModel::setStartTime(const QString& startTime)
{
    if (m_startTime == startTime)
        return;
    m_startTime = startTime;
    emit changed();
}

void GameModel::setPlayer2Name(const QString& name)
{
    if (m_player2Name == name)
        return;
    m_player2Name = name;
    emit changed();
}

void GameModel::setAwaitingReply(bool awaiting)
{
    if (m_awaitingReply == awaiting)
        return;
    m_awaitingReply = awaiting;
    emit changed();
}

void GameModel::setTurn(int turnNumber, int currentPlayer)
{
    m_turnNumber = uint8_t(std::clamp(turnNumber, 0, kLastTurn));
    m_currentPlayer = uint8_t(std::clamp(currentPlayer, 0, 255));
    emit changed();
}

void GameModel::clearBoard()
{
    m_board.fill(Stone::Empty);
    m_lastMove.reset();
    m_lastMovePlayed = false;
}

void GameModel::newGame(GameStyle style, const QString& player1Name, const QString& player2Name,
                        const QString& startTime)
{
    clearBoard();
    m_style = style;
    m_player1Name = player1Name;
    m_player2Name = player2Name;
    m_startTime = startTime;
    m_turnNumber = 1;
    m_currentPlayer = 1;
    m_result = {};
    m_takesMove = true;
    m_invitationPending = false;
    emit boardChanged();
    emit changed();
}

MoveOutcome GameModel::play(Cell cell)
{
    if (const auto why = boardRefusal())
        return refused(*why);
    if (stone(cell) != Stone::Empty)
        return refused(MoveRefusal::CellTaken);

    m_board[std::size_t(cell.index())] = stoneOf(m_currentPlayer);
    m_lastMove = cell;
    m_lastMovePlayed = true;

    MoveOutcome out;
    if (const auto line = findFiveInARow(m_board, m_turnNumber)) {
        m_result = {GameResult::Kind::Won, line->owner, line};
        out.kind = MoveOutcome::Kind::Won;
        out.line = line;
    }
    if (m_currentPlayer == 2) {
        if (m_turnNumber < kLastTurn)
            ++m_turnNumber;
        m_currentPlayer = 1;
    } else {
        m_currentPlayer = 2;
    }
    if (!m_result.isOver() && stoneCount() == kCellCount) {
        m_result = {GameResult::Kind::Draw, 0, std::nullopt};
        out.kind = MoveOutcome::Kind::Draw;
    }
    // A mailed move waits for the opponent's file: the board opens again with its load.
    m_takesMove = !m_result.isOver() && m_style != GameStyle::Mail;
    emit boardChanged();
    emit changed();
    return out;
}

LoadOutcome GameModel::load(const QString& path)
{
    LoadOutcome out;
    // The board is cleared first, so a file that cannot be read leaves no stones of an
    // earlier game behind.
    clearBoard();
    const auto file = loadGameFile(path);
    if (!file) {
        out.kind = LoadOutcome::Kind::Unreadable;
        out.problems << invalidFileText(path);
        emit boardChanged();
        emit changed();
        return out;
    }

    m_turnNumber = file->turnNumber;
    m_currentPlayer = file->currentPlayer;
    const BoardFromFile read = boardFromCells(file->cells);
    m_board = read.board;
    m_lastMove = read.lastMove;
    m_player1Name = fromFile(file->player1Name);
    m_player2Name = fromFile(file->player2Name);
    m_style = GameStyle(file->gameStyle);
    // The start time is carried by player 1's first save only.
    if (m_turnNumber == 1)
        m_startTime = fromFile(file->gameStartTime);
    m_receivedMessage = fromFile(file->message);
    m_result = {};

    if (m_turnNumber == 1 && m_style == GameStyle::Mail) {
        // The board waits for the invited player's answer; whether it takes a move then is
        // the answer's to decide.
        m_invitationPending = true;
        out.kind = LoadOutcome::Kind::Invitation;
        emit boardChanged();
        emit changed();
        return out;
    }
    m_invitationPending = false;

    const QString status = fromFile(file->gameStatus);
    int claimedWinner = 0;
    if (!status.isEmpty()) {
        const double value = leadingNumber(status);
        if (value == 1 || value == 2)
            claimedWinner = int(value);
        else
            out.problems << tr("Error reading game status in Tag. (%1)").arg(status);
    }
    // A five on the board decides, whatever the status says and however full the board is.
    if (const auto line = findFiveInARow(m_board, m_turnNumber))
        m_result = {GameResult::Kind::Won, line->owner, line};
    else if (claimedWinner != 0)
        m_result = {GameResult::Kind::Won, claimedWinner, std::nullopt};
    else if (stoneCount() == kCellCount)
        m_result = {GameResult::Kind::Draw, 0, std::nullopt};
    m_takesMove = !m_result.isOver();
    emit boardChanged();
    emit changed();
    return out;
}

void GameModel::acceptInvitation(const QString& player2Name)
{
    m_player2Name = player2Name;
    m_userName = player2Name;
    m_currentPlayer = 2;
    m_takesMove = true;
    m_invitationPending = false;
    emit changed();
}

void GameModel::declineInvitation()
{
    clearBoard();
    m_invitationPending = false;
    emit boardChanged();
    emit changed();
}

bool GameModel::save(const QString& path) const
{
    GameFileContents file;
    file.turnNumber = m_turnNumber;
    file.currentPlayer = m_currentPlayer;
    file.cells = cellsFromBoard(m_board, m_lastMovePlayed ? m_lastMove : std::nullopt);
    file.player1Name = m_player1Name.toStdString();
    file.player2Name = m_player2Name.toStdString();
    if (m_result.kind == GameResult::Kind::Won)
        file.gameStatus = std::to_string(m_result.winner);
    file.gameStartTime = m_startTime.toStdString();
    file.message = m_outgoingMessage.toStdString();
    file.gameStyle = uint8_t(m_style);
    int stones = 0;
    return saveGameFile(path, file, stones);
}

QString GameModel::invalidFileText(const QString& path)
{
    return tr("%1 is not a valid file. Enter the path to the current game including file name and extention.")
        .arg(path);
}

}  // namespace kestrin::game
