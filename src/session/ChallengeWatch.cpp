/*
 * Finds game challenges in the player's mail, offers the new ones one at a time and carries out
 * the answer. A look goes from Idle through SigningOn, if there is no mail session yet, to Looking
 * and then Offering; accepting leads on to Fetching, and declining by mail to Declining. The mail
 * runner's signals move it along, and answers to a sign-on, search or fetch count only in the
 * state that waits for them. Put-off challenges are remembered here until a wider look, accepted
 * and declined ones in the settings store.
 */
#include "session/ChallengeWatch.h"

#include "session/GameSession.h"

#include <game/Challenge.h>
#include <game/ShownText.h>
#include <settings/HandledChallenges.h>
#include <settings/SettingsStore.h>

#include <QFile>

#include <algorithm>

namespace kestrin::session {

namespace {

/// A challenger's message may run to a few lines; the offer shows it as one.
constexpr int kShownMessageChars = 500;

QString text(const std::string& s) { return QString::fromStdString(s); }

settings::HandledChallenge handledOf(const mail::FoundChallenge& c)
{
    return {text(c.startTime), text(c.sender), text(c.mail.identity)};
}

}  // namespace

ChallengeWatch::ChallengeWatch(GameSession& session, Prompt& prompt) : m_session(session), m_prompt(prompt)
{
    m_idleClock.setInterval(kIdleLookMs);
    // Ticks in other states are dropped here, so they leave no look waiting in m_lookWaits.
    connect(&m_idleClock, &QTimer::timeout, this, [this] {
        if (m_state == State::Idle)
            look(Moment::NewMail);
    });
    // A game that is over leaves the player free for the next one.
    connect(&m_session, &GameSession::statusChanged, this, [this](game::StatusKind status) {
        if (status != game::StatusKind::Rule)
            look(Moment::GameEnded);
    });
    // The accepted challenge's invitation is answered, or another file takes the board.
    connect(&m_session, &GameSession::invitationAccepted, this, [this] { m_invitation.reset(); });
    connect(&m_session, &GameSession::loadStarted, this, [this] { m_invitation.reset(); });
}

ChallengeWatch::~ChallengeWatch() = default;

void ChallengeWatch::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

// The mail's identity is left out: two mails with the same start time and sender are put off as
// one challenge.
std::pair<std::string, std::string> ChallengeWatch::keyOf(const mail::FoundChallenge& challenge)
{
    return {challenge.startTime, challenge.sender};
}

void ChallengeWatch::startIdleLooks() { m_idleClock.start(); }

void ChallengeWatch::look(Moment moment)
{
    // The player is answering one challenge already; its game's end looks again.
    if (m_session.ending() || m_session.model().invitationPending())
        return;
    // With NewMail kept, a later GameEnded replaces it; with GameEnded kept, a later NewMail
    // changes nothing. offerNext() runs the kept look once the queue is empty.
    if (m_state != State::Idle) {
        // The wider look wins: a start-up or a game's end offers what was put off too.
        if (!m_lookWaits || *m_lookWaits == Moment::NewMail)
            m_lookWaits = moment;
        return;
    }
    mail::MailRunner* runner = m_session.mailRunner();
    if (!runner)
        return;
    // The session may have been given another runner since the last look.
    listen(*runner);
    m_moment = moment;
    // A NewMail look keeps the put-off keys, or a challenge answered with "later" would be back at
    // the next tick.
    if (moment != Moment::NewMail)
        m_putOff.clear();
    if (runner->sessionId() == 0) {
        // The state is set before the request, because the signedOn handler goes on to search()
        // only in SigningOn.
        setState(State::SigningOn);
        runner->signOn();
        return;
    }
    search();
}

void ChallengeWatch::search()
{
    // The runner is asked for again because this also runs later, from signedOn. Without one,
    // lookFailed() leads back to Idle instead of leaving the watch stuck.
    mail::MailRunner* runner = m_session.mailRunner();
    if (!runner) {
        lookFailed();
        return;
    }
    setState(State::Looking);
    runner->findChallenges();
}

void ChallengeWatch::listen(mail::MailRunner& runner)
{
    // Connecting twice to the same runner would handle its answers twice.
    if (m_listened == &runner)
        return;
    if (m_listened)
        disconnect(m_listened, nullptr, this, nullptr);
    m_listened = &runner;
    using mail::MailRunner;
    // A runner that goes leaves its requests unanswered.
    connect(&runner, &QObject::destroyed, this, [this] {
        // States that wait for the runner need a way out here, or no further look could start. An
        // open offer stays, since it waits for the player and not for the runner.
        m_declines.clear();
        if (m_state == State::SigningOn || m_state == State::Looking)
            lookFailed();
        else if (m_state == State::Fetching)
            fetchFailed();
        else if (m_state == State::Declining)
            offerNext();
    });
    connect(&runner, &MailRunner::sent, this, [this] { declineAnswered(true, {}); });
    connect(&runner, &MailRunner::signedOn, this, [this] {
        if (m_state == State::SigningOn)
            search();
    });
    connect(&runner, &MailRunner::challengesFound, this, [this](const std::vector<mail::FoundChallenge>& found) {
        if (m_state == State::Looking)
            challengesFound(found);
    });
    connect(&runner, &MailRunner::fetched, this, [this](const mail::Reply& reply, const QString& path) {
        // The reply is compared too, so that a file fetched for another mail is not taken for the
        // accepted game.
        if (m_state == State::Fetching && m_offered && reply == m_offered->mail)
            fetched(reply, path);
    });
    connect(&runner, &MailRunner::failed, this, [this](MailRunner::Operation operation, int, const QString&) {
        if ((operation == MailRunner::Operation::SignOn && m_state == State::SigningOn) ||
            (operation == MailRunner::Operation::FindChallenges && m_state == State::Looking))
            lookFailed();
        else if (operation == MailRunner::Operation::FetchGameFile && m_state == State::Fetching)
            fetchFailed();
    });
    // No state is checked here: the mail declining an invitation is sent without entering
    // Declining, so declineAnswered() goes by the send's number instead.
    connect(&runner, &MailRunner::failed, this, [this](MailRunner::Operation operation, int, const QString& reason) {
        if (operation == MailRunner::Operation::SendGame)
            declineAnswered(false, reason);
    });
}

void ChallengeWatch::challengesFound(const std::vector<mail::FoundChallenge>& found)
{
    // The record is read once for the whole look: a flood of mails is one read, not one each.
    const QList<settings::HandledChallenge> handled = m_session.settingsStore().handledChallenges().list();
    const QString inProgress = m_session.model().startTime();
    m_waiting.clear();
    for (const mail::FoundChallenge& challenge : found) {
        if (m_putOff.count(keyOf(challenge)) ||
            !settings::HandledChallenges::isNewAmong(handled, handledOf(challenge), inProgress))
            continue;
        m_waiting.push_back(challenge);
    }
    offerNext();
}

void ChallengeWatch::lookFailed()
{
    // Mail that cannot be read now is looked at again at the next moment; nothing is asked.
    m_waiting.clear();
    // With the queue empty this returns to Idle and starts a look that was kept meanwhile.
    offerNext();
}

void ChallengeWatch::offerNext()
{
    m_offered.reset();
    if (m_session.ending()) {
        m_waiting.clear();
        m_lookWaits.reset();
        setState(State::Idle);
        return;
    }
    if (m_waiting.empty()) {
        // Idle has to come before look(), which would otherwise only keep the moment again. The
        // exchange empties m_lookWaits first, so the kept look runs once.
        setState(State::Idle);
        if (const std::optional<Moment> moment = std::exchange(m_lookWaits, std::nullopt))
            look(*moment);
        return;
    }
    // Filled before the state changes, because offer() needs both and may be called from a
    // stateChanged handler.
    m_offered = m_waiting.front();
    m_waiting.pop_front();
    setState(State::Offering);
    emit challengeOffered(*offer());
}

std::optional<ChallengeOffer> ChallengeWatch::offer() const
{
    if (m_state != State::Offering || !m_offered)
        return std::nullopt;
    ChallengeOffer offer = offerOf(*m_offered);
    // The challenge on offer has already left the queue. Of three new ones, the first offer says 2
    // more wait, the second 1 more, and the third says nothing.
    if (m_waiting.size() == 1)
        offer.moreWaiting = tr("1 more challenge waits.");
    else if (m_waiting.size() > 1)
        offer.moreWaiting = tr("%1 more challenges wait.").arg(m_waiting.size());
    return offer;
}

std::optional<ChallengeOffer> ChallengeWatch::invitationOffer() const
{
    // Has a value from the load of an accepted challenge until its invitation is answered or
    // another load starts.
    if (!m_invitation)
        return std::nullopt;
    return offerOf(*m_invitation);
}

ChallengeOffer ChallengeWatch::offerOf(const mail::FoundChallenge& c) const
{
    // The note is trimmed before the limit applies, so blank space around it uses up none of the
    // 500 characters. The last field stays empty for offer() to fill.
    return ChallengeOffer{game::shownLine(text(c.challenger)),
                          game::shownLine(text(c.sender)),
                          game::shownLine(text(c.note).trimmed(), kShownMessageChars),
                          game::shownLine(text(c.startTime)),
                          {}};
}

bool ChallengeWatch::gameInProgress() const
{
    const game::GameModel& model = m_session.model();
    // A board without stones does not count, so a game nobody has moved in is replaced without a
    // question.
    return model.stoneCount() > 0 && model.result().kind == game::GameResult::Kind::Running;
}

void ChallengeWatch::accept()
{
    if (m_state != State::Offering || !m_offered)
        return;
    if (gameInProgress() &&
        m_prompt.message(tr("Accepting the challenge replaces the game in progress. Do you want to accept it?"), {},
                         Prompt::YesNo, Prompt::Question) != Prompt::Yes) {
        // Keeping the game puts off the whole queue, not just this challenge.
        later();
        return;
    }
    mail::MailRunner* runner = m_session.mailRunner();
    if (!runner) {
        later();
        return;
    }
    // Announced only once there is a runner, so no game is given up when the challenge cannot even
    // be requested.
    if (gameInProgress())
        emit gameInProgressGivenUp();
    listen(*runner);
    setState(State::Fetching);
    runner->fetchGameFile(m_offered->mail);
}

void ChallengeWatch::fetched(const mail::Reply& reply, const QString& path)
{
    QFile received(path);
    const QByteArray bytes = received.open(QIODevice::ReadOnly) ? received.readAll() : QByteArray();
    received.close();
    const QString gameFile = m_session.gameFilePath();
    QFile target(gameFile);
    // The empty check comes first because opening with Truncate wipes the file: if nothing was
    // received, the old game file stays as it was. A short write or a failed flush also counts as
    // not written.
    const bool written = !bytes.isEmpty() && target.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                         target.write(bytes) == bytes.size() && target.flush();
    target.close();
    if (!written) {
        m_prompt.message(tr("Kestrin' could not write the challenge's game file to ") + gameFile + QStringLiteral("."));
        fetchFailed();
        return;
    }
    // A copy, since m_offered is reset below while the address and the invitation still need the
    // challenge.
    const mail::FoundChallenge accepted = *m_offered;
    recordOffered();
    // The rest are offered again once this game is over, not on top of its invitation.
    m_waiting.clear();
    m_lookWaits.reset();
    m_offered.reset();
    setState(State::Idle);
    // Set before load(), which passes this address on with invitationArrived.
    m_session.options().setOpponentAddress(text(accepted.sender));
    // The load deletes the challenge's mail only if it reads this very file.
    m_session.setFetchedReply(FetchedReply{reply, gameFile, bytes});
    // load() emits loadStarted, which clears m_invitation, so the invitation can be kept only
    // after it returns.
    m_session.load();
    // Its invitation may still be declined, and the challenger told.
    if (m_session.model().invitationPending())
        m_invitation = accepted;
}

void ChallengeWatch::fetchFailed()
{
    // Put off: the mail is still there, and the next look offers it again.
    if (m_offered)
        m_putOff.insert(keyOf(*m_offered));
    // Unlike later(), this puts off one challenge and goes on to offer the rest.
    offerNext();
}

void ChallengeWatch::later()
{
    if (m_state != State::Offering || !m_offered)
        return;
    // Nothing is recorded as handled, so a start-up or a game's end can offer these again.
    m_putOff.insert(keyOf(*m_offered));
    for (const mail::FoundChallenge& waiting : m_waiting)
        m_putOff.insert(keyOf(waiting));
    m_waiting.clear();
    offerNext();
}

void ChallengeWatch::decline(bool sendMail)
{
    if (m_state != State::Offering || !m_offered)
        return;
    // Recorded before any mail goes out, so the decline holds even if the sending fails or there
    // is no runner.
    recordOffered();
    if (sendMail && m_session.mailRunner()) {
        // The next offer waits until the decline mail is answered.
        setState(State::Declining);
        sendDecline(*m_offered, offerOf(*m_offered).challengerName);
        return;
    }
    offerNext();
}

void ChallengeWatch::declineInvitation(bool sendMail)
{
    // fetched() has already recorded this challenge, so only the mail is left to send. The
    // exchange makes a second call send nothing.
    const std::optional<mail::FoundChallenge> accepted = std::exchange(m_invitation, std::nullopt);
    if (accepted && sendMail && m_session.mailRunner())
        sendDecline(*accepted, offerOf(*accepted).challengerName);
}

void ChallengeWatch::sendDecline(const mail::FoundChallenge& challenge, const QString& name)
{
    // Callers must have checked that there is a runner; it is used here without a test.
    mail::MailRunner* runner = m_session.mailRunner();
    listen(*runner);
    const QString startTime = text(challenge.startTime);
    const quint64 send = runner->sendGame(text(challenge.sender), game::declineSubject(startTime),
                                          game::declineBody(m_session.model().userName(), startTime), {});
    // The name is kept with the send's number, because m_offered may be another challenge by the
    // time a failure is reported.
    m_declines.emplace_back(send, name);
}

void ChallengeWatch::declineAnswered(bool sent, const QString& reason)
{
    // Other mails go through the same runner: only the answers to the declines count here.
    const mail::MailRunner* runner = m_listened;
    if (!runner)
        return;
    // If sends 4 and 6 are declines, an answer to send 5 matches neither and is ignored, while an
    // answer to 6 removes that entry and leaves 4 waiting.
    const auto it = std::find_if(m_declines.begin(), m_declines.end(),
                                 [send = runner->sendsAnswered()](const auto& d) { return d.first == send; });
    if (it == m_declines.end())
        return;
    // Copied out first, since erasing the entry invalidates the iterator.
    const QString name = it->second;
    m_declines.erase(it);
    // The challenge stays declined: it is not offered again, and the challenger hears nothing.
    if (!sent)
        m_prompt.message(
            tr("Kestrin' could not send %1 the mail saying you declined (%2). The challenge stays declined.")
                .arg(name, reason),
            {}, Prompt::OkOnly, Prompt::Exclamation);
    // The list may also hold the mail for a declined invitation; the next offer waits for that
    // answer too.
    if (m_state == State::Declining && m_declines.empty())
        offerNext();
}

void ChallengeWatch::recordOffered()
{
    // Later looks compare the mails they find with this record, which keeps an accepted or
    // declined challenge from being offered again.
    if (m_offered)
        m_session.settingsStore().handledChallenges().add(handledOf(*m_offered));
}

}  // namespace kestrin::session
