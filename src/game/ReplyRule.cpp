#include "game/ReplyRule.h"

#include <QList>

#include <algorithm>

namespace kestrin::game {

bool subjectNamesGame(const QString& subject, const QString& startTime)
{
    // Characters as the player sees them: a surrogate pair is one.
    const QList<uint> subjectChars = subject.toUcs4();
    const QList<uint> timeChars = startTime.toUcs4();
    constexpr qsizetype kFirst = 13;   // the 14th character, counted from 0
    if (timeChars.isEmpty() || subjectChars.size() < kFirst + timeChars.size())
        return false;
    for (qsizetype at = kFirst; at + timeChars.size() <= subjectChars.size(); ++at)
        if (std::equal(timeChars.cbegin(), timeChars.cend(), subjectChars.cbegin() + at))
            return true;
    return false;
}

}  // namespace kestrin::game
