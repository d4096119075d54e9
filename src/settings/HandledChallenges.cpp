/*
 * Keeps the record of answered challenges as one text value, a line to a challenge, oldest first.
 * Reading parses and trims that text; adding reads it, changes the list and writes the whole back.
 * Fields are cut and cleaned alike before they are stored, listed or compared, so both sides of a
 * comparison have the same form.
 */
#include <settings/HandledChallenges.h>

#include <hivekeep/Control.h>

#include <QStringList>

#include <algorithm>

#include <variant>

namespace kestrin::settings {
namespace {

constexpr auto kUser = hivekeep::RootKeys::HKEY_CURRENT_USER;
constexpr const char* kHandled = "Handled";

// One challenge a line, its fields apart by tabs: no field holds either.
const QChar kFieldBreak = u'\t';
const QChar kLineBreak = u'\n';

// Tabs and line breaks are control characters, so "a\tb" is kept as "a b" and can neither split a
// line nor shift its fields.
QString field(const QString& text)
{
    QString out = text.left(HandledChallenges::kMaxFieldChars);
    if (!out.isEmpty() && out.back().isHighSurrogate())
        out.chop(1);  // half a character would not come back from the store as it went in
    for (QChar& c : out)
        if (c.category() == QChar::Other_Control)
            c = u' ';
    return out;
}

HandledChallenge kept(const HandledChallenge& c) { return {field(c.startTime), field(c.address), field(c.identity)}; }

// An empty identity proves nothing, and neither does an empty start time: two mails lacking both
// never match, whatever their addresses.
bool sameChallenge(const HandledChallenge& a, const HandledChallenge& b)
{
    if (!a.identity.isEmpty() && a.identity == b.identity)
        return true;
    return !a.startTime.isEmpty() && a.startTime == b.startTime &&
           a.address.compare(b.address, Qt::CaseInsensitive) == 0;
}

}  // namespace

QList<HandledChallenge> HandledChallenges::list()
{
    const hivekeep::Variant v = m_control.GetSetting(kUser, kChallengesKeyPath, kHandled);
    const auto* text = std::get_if<std::string>(&v);
    QList<HandledChallenge> out;
    if (!text)
        return out;
    for (const QString& line : QString::fromStdString(*text).split(kLineBreak, Qt::SkipEmptyParts)) {
        // Empty parts stay, so a challenge without an identity still gives three fields.
        const QStringList fields = line.split(kFieldBreak);
        if (fields.size() != 3)
            continue;  // not a line this program wrote
        out.append(kept({fields[0], fields[1], fields[2]}));
    }
    while (out.size() > kMaxKept)
        out.removeFirst();
    return out;
}

bool HandledChallenges::isNew(const HandledChallenge& challenge, const QString& gameInProgress)
{
    return isNewAmong(list(), challenge, gameInProgress);
}

bool HandledChallenges::isNewAmong(const QList<HandledChallenge>& handled, const HandledChallenge& challenge,
                                   const QString& gameInProgress)
{
    const HandledChallenge c = kept(challenge);
    // Without the empty check, a challenge lacking a start time would pass for the game in
    // progress whenever `gameInProgress` is empty.
    if (!c.startTime.isEmpty() && c.startTime == field(gameInProgress))
        return false;
    return std::none_of(handled.cbegin(), handled.cend(),
                        [&](const HandledChallenge& h) { return sameChallenge(h, c); });
}

void HandledChallenges::add(const HandledChallenge& challenge)
{
    const HandledChallenge c = kept(challenge);
    QList<HandledChallenge> handled = list();
    // Dropping matches first keeps a repeated challenge from taking two of the 50 places. One that
    // matches one entry by identity and another by start time and address replaces both.
    handled.removeIf([&](const HandledChallenge& h) { return sameChallenge(h, c); });
    handled.append(c);
    while (handled.size() > kMaxKept)
        handled.removeFirst();
    write(handled);
}

void HandledChallenges::write(const QList<HandledChallenge>& challenges)
{
    QString text;
    for (const HandledChallenge& c : challenges)
        text += c.startTime + kFieldBreak + c.address + kFieldBreak + c.identity + kLineBreak;
    // One value, so that a write is whole or not at all.
    m_control.SaveSetting(kUser, kChallengesKeyPath, kHandled, text.toStdString(), hivekeep::REG_SZ);
}

}  // namespace kestrin::settings
