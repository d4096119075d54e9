// The time of day that names a Mail game: the locale's time with seconds, without a zone.
#include "session/StartTime.h"

#include <QLocale>
#include <QTime>
#include <gtest/gtest.h>

using namespace kestrin::session;

TEST(TimeOfDay, TheLocaleTimeWithSecondsAndNoZone)
{
    // Each row is a time format and what must be left of it once the zone is gone. The brackets or
    // space that set the zone off go too, quoted words such as 'min' stay, and a format without a
    // zone comes back unchanged.
    struct Case {
        const char* format;
        const char* expected;
    };
    const Case cases[] = {
        {"HH:mm:ss t", "HH:mm:ss"},
        {"h:mm:ss AP t", "h:mm:ss AP"},
        {"t HH:mm:ss", "HH:mm:ss"},
        {"HH.mm.ss (t)", "HH.mm.ss"},
        {"HH 'h' mm 'min' ss 's' tttt", "HH 'h' mm 'min' ss 's'"},
        {"HH:mm:ss", "HH:mm:ss"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(timeFormatWithoutZone(QString::fromLatin1(c.format)), QString::fromLatin1(c.expected)) << c.format;

    const QTime t(14, 3, 27);
    EXPECT_EQ(timeOfDayText(t, QLocale(QLocale::German, QLocale::Germany)), QStringLiteral("14:03:27"));
    EXPECT_EQ(timeOfDayText(t, QLocale::c()), QStringLiteral("14:03:27"));
    const QString us = timeOfDayText(t, QLocale(QLocale::English, QLocale::UnitedStates));
    // Only the start is compared, 14 becoming 2 on the 12-hour clock, because the AM/PM part that
    // follows depends on Qt's locale data.
    EXPECT_TRUE(us.startsWith(QStringLiteral("2:03:27"))) << us.toStdString();
    EXPECT_FALSE(us.contains(QStringLiteral("UTC")) || us.contains(QStringLiteral("GMT")));
}
