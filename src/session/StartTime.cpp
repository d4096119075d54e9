#include "session/StartTime.h"

#include <QRegularExpression>

namespace kestrin::session {

QString timeFormatWithoutZone(const QString& format)
{
    // Field letters outside quotes are format; quoted text is kept as it stands.
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == u'\'') {
            quoted = !quoted;
            out += c;
        } else if (!quoted && c == u't') {
            continue;
        } else {
            out += c;
        }
    }
    // What stood around the zone: empty brackets, doubled or trailing blanks.
    static const QRegularExpression emptyBrackets(QStringLiteral("[(\\[]\\s*[)\\]]"));
    static const QRegularExpression blanks(QStringLiteral("\\s{2,}"));
    out.replace(emptyBrackets, QString());
    out.replace(blanks, QStringLiteral(" "));
    return out.trimmed();
}

QString timeOfDayText(const QTime& time, const QLocale& locale)
{
    return locale.toString(time, timeFormatWithoutZone(locale.timeFormat(QLocale::LongFormat)));
}

}  // namespace kestrin::session
