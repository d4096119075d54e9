#include "game/Challenge.h"

#include "game/GameFile.h"
#include "game/GameModel.h"
#include "game/ReplyRule.h"
#include "game/ShownText.h"

#include <algorithm>

namespace kestrin::game {
namespace {

const QString kChallengeStart = QStringLiteral("You've been challenged to a game of Kestrin' by ");
const QString kChallengeGame = QStringLiteral(", Game: ");
// The subject every later mail of a game has: the start time from the 16th character on.
const QString kGameSubject = QStringLiteral("Kestrin' Game: ");
const QString kDeclined = QStringLiteral(" declined");

bool hasControls(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

/// The board a challenge is the first move on: empty, player 1 to move, between the file's
/// own players, so that the reply rule can tell whether the file adds just player 1's stone.
GameFileContents boardBefore(const GameFileContents& challenge)
{
    GameFileContents board;
    board.turnNumber = 1;
    board.currentPlayer = 1;
    board.player1Name = challenge.player1Name;
    board.player2Name = challenge.player2Name;
    board.gameStartTime = challenge.gameStartTime;
    board.gameStyle = uint8_t(GameStyle::Mail);
    return board;
}

}  // namespace

QString challengeSubject(const QString& challengerName, const QString& startTime)
{
    return kChallengeStart + challengerName + kChallengeGame + startTime;
}

QString challengeSubjectOpening() { return kChallengeStart.trimmed(); }

std::optional<QString> challengeSubjectStartTime(const QString& subject)
{
    if (!subject.startsWith(kChallengeStart))
        return std::nullopt;
    const qsizetype at = subject.lastIndexOf(kChallengeGame);
    if (at < kChallengeStart.size())
        return std::nullopt;
    QString time = subject.mid(at + kChallengeGame.size());
    if (time.isEmpty())
        return std::nullopt;
    return time;
}

std::optional<Challenge> challengeIn(const GameFileContents& file)
{
    const QString startTime = QString::fromStdString(file.gameStartTime);
    const QString challenger = QString::fromStdString(file.player1Name);
    // The start time goes into subjects and the server's search, which takes no control
    // characters; without a name there is nobody to answer.
    if (startTime.trimmed().isEmpty() || hasControls(startTime) || challenger.trimmed().isEmpty())
        return std::nullopt;
    // Cell codes exactly as a save writes them: the one stone marked as the move just made.
    const BoardFromFile board = boardFromCells(file.cells);
    if (!board.lastMove || cellsFromBoard(board.board, board.lastMove) != file.cells)
        return std::nullopt;
    // Turn 1, player 2 to move, a Mail game, the one stone player 1's, no status.
    if (!continuesGame(boardBefore(file), file))
        return std::nullopt;
    return Challenge{startTime, challenger};
}

std::optional<Challenge> challengeIn(std::span<const unsigned char> bytes)
{
    if (bytes.size() < std::size_t(kMinFileBytes) || bytes.size() > std::size_t(kMaxFileBytes))
        return std::nullopt;
    return challengeIn(decodeGameFile(bytes));
}

QString declineSubject(const QString& startTime) { return kGameSubject + startTime + kDeclined; }

QString declineBody(const QString& declinerName, const QString& startTime)
{
    return QStringLiteral(" \n") + shownLine(declinerName, kMaxTextBytes) + QStringLiteral(" declined your game of ") +
           startTime;
}

bool isDeclineFor(const QString& subject, const QString& startTime)
{
    return !startTime.isEmpty() && subject.trimmed() == declineSubject(startTime);
}

}  // namespace kestrin::game
