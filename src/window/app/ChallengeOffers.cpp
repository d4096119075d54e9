#include "window/app/ChallengeOffers.h"

#include "window/dialogs/ChallengeBox.h"
#include "window/dialogs/Prompt.h"
#include "window/tray/ChallengeNotifier.h"

#include <session/GameSession.h>
#include <session/ReplyScan.h>
#include <settings/SettingsStore.h>

#include <QWidget>

namespace kestrin::window {

using session::ChallengeWatch;

ChallengeOffers::ChallengeOffers(QWidget& window, session::GameSession& session, session::ReplyScan& replyScan,
                                 IconTray& tray, Prompt& prompt)
    : m_window(window), m_session(session), m_replyScan(replyScan), m_tray(tray), m_prompt(prompt)
{
    // Without the push, the wait for a reply reads the inbox every tick anyway.
    connect(&m_replyScan, &session::ReplyScan::ticked, this, [this] {
        if (m_watch && !m_pushed && m_replyScan.waitingForReply())
            m_watch->look(ChallengeWatch::Moment::NewMail);
    });
}

ChallengeOffers::~ChallengeOffers() = default;

void ChallengeOffers::startLooking()
{
    if (m_watch || !m_session.mailRunner() || !m_session.settingsStore().mailAccountSetUp())
        return;
    m_watch = std::make_unique<ChallengeWatch>(m_session, m_prompt);
    m_notifier = std::make_unique<ChallengeNotifier>(&m_tray);
    connect(m_watch.get(), &ChallengeWatch::challengeOffered, m_notifier.get(), &ChallengeNotifier::offer);
    // The challenge's game replaces the one whose reply was awaited.
    connect(m_watch.get(), &ChallengeWatch::gameInProgressGivenUp, &m_replyScan, &session::ReplyScan::giveUp);
    connect(m_notifier.get(), &ChallengeNotifier::answerWanted, this, &ChallengeOffers::askAboutOffer);
    connect(m_notifier.get(), &ChallengeNotifier::acceptWanted, m_watch.get(), &ChallengeWatch::accept);
    connect(m_notifier.get(), &ChallengeNotifier::laterWanted, m_watch.get(), &ChallengeWatch::later);
    connect(m_notifier.get(), &ChallengeNotifier::declineWanted, this, &ChallengeOffers::decline);
    m_watch->look(ChallengeWatch::Moment::StartUp);
    // Also with the push: a challenge that came between a look and the push's connection, or
    // while the push reconnects, is seen within a minute, not only at the game's end.
    m_watch->startIdleLooks();
    emit lookingStarted();
}

void ChallengeOffers::newMailFromAnyThread()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_watch)
                m_watch->look(ChallengeWatch::Moment::NewMail);
        },
        Qt::QueuedConnection);
}

void ChallengeOffers::askAboutOffer()
{
    const std::optional<session::ChallengeOffer> offer = m_watch ? m_watch->offer() : std::nullopt;
    if (!offer)
        return;
    const ChallengeBox::Answer answer = ChallengeBox::ask(*offer, &m_window);
    // The program may have begun to end while the box was open.
    if (m_watch->state() != ChallengeWatch::State::Offering)
        return;
    switch (answer) {
    case ChallengeBox::Answer::Accept:
        m_watch->accept();
        break;
    case ChallengeBox::Answer::Later:
        m_watch->later();
        break;
    case ChallengeBox::Answer::Decline:
        decline();
        break;
    }
}

bool ChallengeOffers::declineMailWanted(const QString& name)
{
    return m_prompt.message(tr("Do you want to send %1 a short mail saying you declined?").arg(name), {}, Prompt::YesNo,
                            Prompt::Question) == Prompt::Yes;
}

void ChallengeOffers::decline()
{
    const std::optional<session::ChallengeOffer> offer = m_watch ? m_watch->offer() : std::nullopt;
    if (!offer)
        return;
    m_watch->decline(declineMailWanted(offer->challengerName));
}

void ChallengeOffers::invitationDeclined()
{
    const std::optional<session::ChallengeOffer> offer = m_watch ? m_watch->invitationOffer() : std::nullopt;
    if (!offer)
        return;
    m_watch->declineInvitation(declineMailWanted(offer->challengerName));
}

}  // namespace kestrin::window
