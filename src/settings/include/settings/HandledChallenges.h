#pragma once
/// The challenges the player has already accepted or declined, under HKEY_CURRENT_USER
/// "SOFTWARE\Ambrel\Kestrin'\Challenges", so that a challenge still in the inbox is offered
/// once, across restarts too.

#include <QList>
#include <QString>

namespace hivekeep {
class Control;
}

namespace kestrin::settings {

/// The key of the handled challenges below HKEY_CURRENT_USER.
inline constexpr const char* kChallengesKeyPath = "SOFTWARE\\Ambrel\\Kestrin'\\Challenges";

/// One challenge as the record knows it: the game's start time and the challenger's address,
/// and the mail's identity on the server where it has one.
struct HandledChallenge {
    QString startTime;
    QString address;
    QString identity;
    bool operator==(const HandledChallenge&) const = default;
};

/// Over the program's one settings control, which the SettingsStore owns. A write that does
/// not take is not reported, like every settings write: the challenge is then offered again.
class HandledChallenges {
public:
    explicit HandledChallenges(hivekeep::Control& control) : m_control(control) {}

    /// How many the record keeps; the oldest go first. A challenge older than that is long
    /// answered or long stale.
    static constexpr int kMaxKept = 50;
    /// Longest field kept, in characters; longer ones are kept cut, and compared cut.
    static constexpr int kMaxFieldChars = 255;

    /// Whether the challenge still waits for the player: not accepted or declined before (the
    /// same identity, or the same start time from the same address, which compares without
    /// regard to case), and not the game in progress (whose start time is `gameInProgress`).
    bool isNew(const HandledChallenge& challenge, const QString& gameInProgress);
    /// The same against a record read once (list()) for many challenges.
    static bool isNewAmong(const QList<HandledChallenge>& handled, const HandledChallenge& challenge,
                           const QString& gameInProgress);
    /// Records the challenge as handled, as the newest.
    void add(const HandledChallenge& challenge);
    /// Oldest first, as kept.
    QList<HandledChallenge> list();

private:
    void write(const QList<HandledChallenge>& challenges);

    hivekeep::Control& m_control;
};

}  // namespace kestrin::settings
