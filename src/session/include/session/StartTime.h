#pragma once
/// The start time that names a Mail game from its first move on.

#include <QLocale>
#include <QString>
#include <QTime>

namespace kestrin::session {

/// A time of day as the locale writes it with seconds and without a time zone ("14:03:27").
QString timeOfDayText(const QTime& time = QTime::currentTime(), const QLocale& locale = QLocale::system());
/// A locale's long time format with its time-zone fields taken out.
QString timeFormatWithoutZone(const QString& format);

}  // namespace kestrin::session
