#include "game/ReplyRule.h"

#include "game/GameFile.h"
#include "game/GameModel.h"
#include "game/WinCheck.h"

#include <QList>

#include <algorithm>

namespace kestrin::game {
namespace {

// The turn counter stops at its byte's highest value rather than wrap.
constexpr int kLastTurn = 255;

/// Every stone of the board still in place and exactly one more, of `mover`.
bool addsOneStoneOf(const Board& before, const Board& after, Stone mover)
{
    int added = 0;
    for (int i = 0; i < kCellCount; ++i) {
        const Stone was = before[std::size_t(i)];
        const Stone is = after[std::size_t(i)];
        if (was == is)
            continue;
        if (was != Stone::Empty || is != mover)
            return false;  // a stone taken away or changed, or one the mover could not have placed
        ++added;
    }
    return added == 1;
}

/// The status a save writes for this board: the winner's number once a five stands, else
/// nothing (a draw has no status of its own: it is a full board without a five).
bool statusAgreesWithBoard(const GameFileContents& file, const Board& board)
{
    const auto five = findFiveInARow(board, file.turnNumber);
    return file.gameStatus == (five ? std::to_string(five->owner) : std::string());
}

}  // namespace

bool subjectNamesGame(const QString& subject, const QString& startTime)
{
    // Characters as the player sees them: a surrogate pair is one.
    const QList<uint> subjectChars = subject.toUcs4();
    const QList<uint> timeChars = startTime.toUcs4();
    constexpr qsizetype kFirst = 13;  // the 14th character, counted from 0
    if (timeChars.isEmpty() || subjectChars.size() < kFirst + timeChars.size())
        return false;
    for (qsizetype at = kFirst; at + timeChars.size() <= subjectChars.size(); ++at)
        if (std::equal(timeChars.cbegin(), timeChars.cend(), subjectChars.cbegin() + at))
            return true;
    return false;
}

bool continuesGame(const GameFileContents& onBoard, const GameFileContents& received)
{
    if (received.gameStartTime.empty() || received.gameStartTime != onBoard.gameStartTime)
        return false;
    // The board waits for the opponent, and the file must hand the move back to us.
    const int opponent = onBoard.currentPlayer;
    if (opponent != 1 && opponent != 2)
        return false;
    const int local = opponent == 1 ? 2 : 1;
    if (received.currentPlayer != local || received.gameStyle != uint8_t(GameStyle::Mail))
        return false;
    // A turn is counted up once player 2 has moved.
    const int nextTurn = opponent == 2 ? std::min(onBoard.turnNumber + 1, kLastTurn) : onBoard.turnNumber;
    if (received.turnNumber != nextTurn)
        return false;
    // The challenge carries whatever name its sender last played against: the invited player's
    // own name first comes with the answer to it.
    const bool answersChallenge = onBoard.turnNumber == 1 && opponent == 2;
    if (received.player1Name != onBoard.player1Name ||
        (!answersChallenge && received.player2Name != onBoard.player2Name))
        return false;
    const Board after = boardFromCells(received.cells).board;
    return addsOneStoneOf(boardFromCells(onBoard.cells).board, after, stoneOf(opponent)) &&
           statusAgreesWithBoard(received, after);
}

}  // namespace kestrin::game
