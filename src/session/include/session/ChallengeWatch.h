#pragma once
#include "mail/MailRunner.h"
#include "mail/MailService.h"
#include "session/Prompt.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <deque>
#include <optional>
#include <set>
#include <vector>
#include <utility>

namespace kestrin::session {

class GameSession;

/// A challenge as the player is asked about it, all of it plain text to show.
struct ChallengeOffer {
    QString challengerName;
    QString address;  ///< where an answer goes: the mail's Reply-To, else its From
    QString message;  ///< the challenger's words to the player
    QString startTime;
    /// How many more new challenges the look found, as a line to show ("2 more challenges
    /// wait."); empty when this is the only one.
    QString moreWaiting;
    bool operator==(const ChallengeOffer&) const = default;
};

/// Looks in the inbox for challenges to new Mail games while the program runs, and offers
/// them to the player one at a time, newest first. A challenge the player accepted or declined
/// is recorded in the settings store and never offered again; putting one off puts off all that
/// look found, and they are offered again at the next start-up or game's end. Accepting puts the
/// challenge's game file in place of the game file and loads it, as if the player had opened the
/// attachment: the invitation follows.
class ChallengeWatch : public QObject {
    Q_OBJECT
public:
    enum class State {
        Idle,       ///< nothing is looked for or offered
        SigningOn,  ///< a look waits for the sign-on
        Looking,    ///< a look waits for the inbox's challenges
        Offering,   ///< a challenge waits for the player's answer
        Fetching,   ///< an accepted challenge's game file is being fetched
        Declining,  ///< the mail that tells the challenger of the decline is being sent
    };
    Q_ENUM(State)
    /// Why the inbox is looked at.
    enum class Moment {
        StartUp,    ///< the program has started: everything not yet answered is offered
        GameEnded,  ///< the same, the game on the board being over
        NewMail,    ///< new mail came: challenges put off in this run stay put off
    };
    /// The idle program looks this often (startIdleLooks), beside any push of new mail.
    static constexpr int kIdleLookMs = 60000;

    ChallengeWatch(GameSession& session, Prompt& prompt);
    ~ChallengeWatch() override;

    State state() const { return m_state; }
    /// The challenge waiting for the player's answer, while Offering.
    const std::optional<mail::FoundChallenge>& offered() const { return m_offered; }
    /// The same as the player is asked about it.
    std::optional<ChallengeOffer> offer() const;

    /// Looks in the inbox now; while a look or an answer is under way, once that is over. Not
    /// while an accepted challenge's invitation waits for its answer.
    void look(Moment moment);
    /// Looks once a minute from now on, while nothing else is under way.
    void startIdleLooks();
    void stopIdleLooks() { m_idleClock.stop(); }
    bool idleLooking() const { return m_idleClock.isActive(); }

    /// The player takes up the offered challenge. A game in progress is replaced only when the
    /// player says so; otherwise the challenge is put off.
    void accept();
    /// The player puts the offered challenge off (the default answer), and with it every other
    /// challenge the look found: a flood of challenges asks once.
    void later();
    /// The player turns the offered challenge down; `sendMail`: the challenger hears of it, and
    /// the next challenge is offered once the mail's sending has answered.
    void decline(bool sendMail);

    /// The accepted challenge whose invitation waits for the player's answer, as it was offered.
    std::optional<ChallengeOffer> invitationOffer() const;
    /// The player declines that invitation; `sendMail`: the challenger hears of it.
    void declineInvitation(bool sendMail);

signals:
    void stateChanged(kestrin::session::ChallengeWatch::State state);
    /// A challenge waits for the player's answer: accept, later or decline.
    void challengeOffered(const kestrin::session::ChallengeOffer& offer);
    /// The player has agreed to give up the game in progress for the accepted challenge: a
    /// wait for that game's reply is over.
    void gameInProgressGivenUp();

private:
    void setState(State state);
    void listen(mail::MailRunner& runner);
    void search();
    void challengesFound(const std::vector<mail::FoundChallenge>& found);
    void lookFailed();
    /// Offers the next challenge waiting, or goes idle (looking again if a look was asked).
    void offerNext();
    void fetched(const mail::Reply& reply, const QString& path);
    void fetchFailed();
    /// Records the offered challenge as answered.
    void recordOffered();
    /// Mails `challenge`'s challenger that the player declined; the answer is heard in
    /// declineAnswered.
    void sendDecline(const mail::FoundChallenge& challenge, const QString& name);
    void declineAnswered(bool sent, const QString& reason);
    ChallengeOffer offerOf(const mail::FoundChallenge& challenge) const;
    bool gameInProgress() const;
    static std::pair<std::string, std::string> keyOf(const mail::FoundChallenge& challenge);

    GameSession& m_session;
    Prompt& m_prompt;
    State m_state = State::Idle;
    QTimer m_idleClock;
    QPointer<mail::MailRunner> m_listened;
    /// A look was asked while something else was under way, and for what moment.
    std::optional<Moment> m_lookWaits;
    Moment m_moment = Moment::StartUp;
    /// The challenges found and not yet offered, newest first.
    std::deque<mail::FoundChallenge> m_waiting;
    std::optional<mail::FoundChallenge> m_offered;
    /// Put off in this run (by start time and address): not offered again on new mail.
    std::set<std::pair<std::string, std::string>> m_putOff;
    /// The accepted challenge, while its invitation waits.
    std::optional<mail::FoundChallenge> m_invitation;
    /// The decline mails under way: the runner's number of each send, and whom it tells.
    std::vector<std::pair<quint64, QString>> m_declines;
};

}  // namespace kestrin::session
