#include "game/ReplyRule.h"

#include "game/GameFile.h"

#include <QList>

#include <algorithm>

namespace kestrin::game {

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
    const Board before = boardFromCells(onBoard.cells).board;
    const Board after = boardFromCells(received.cells).board;
    const Stone opponents = stoneOf(onBoard.currentPlayer);
    int added = 0;
    for (int i = 0; i < kCellCount; ++i) {
        const Stone was = before[std::size_t(i)];
        const Stone is = after[std::size_t(i)];
        if (was == is)
            continue;
        if (was != Stone::Empty || is != opponents)
            return false;  // a stone taken away or changed, or one of ours that we never placed
        ++added;
    }
    return added == 1;
}

}  // namespace kestrin::game
