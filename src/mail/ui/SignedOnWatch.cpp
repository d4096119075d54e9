#include "mail/ui/SignedOnWatch.h"

#include "mail/InboxWatcher.h"
#include "mail/ui/PlayerMailService.h"

namespace kestrin::mail {
namespace {

bool sameLogin(const MailAccount& a, const MailAccount& b)
{
    return a.imapUrl == b.imapUrl && a.userName == b.userName && a.password == b.password &&
           a.accessToken == b.accessToken && a.caFile == b.caFile;
}

}  // namespace

SignedOnWatch::SignedOnWatch(const PlayerMailService& service, std::function<void()> onNewMail)
    : m_service(service), m_onNewMail(std::move(onNewMail))
{}

SignedOnWatch::~SignedOnWatch() = default;

void SignedOnWatch::start()
{
    const std::optional<MailAccount> account = m_service.signedOnAccount();
    if (!account)
        return;
    // A new sign-on (another account or password) replaces the watcher.
    if (!m_watcher || !sameLogin(m_watched, *account)) {
        m_watcher.reset();
        m_watched = *account;
        m_watcher = std::make_unique<InboxWatcher>(*account, m_onNewMail);
    }
    // Mail that came after the move went out and before the watch connected is announced
    // as soon as it does.
    // Each mark is handed over once: a later reconnect compares with what it last saw.
    if (const InboxMark mark = m_service.inboxBeforeLastSend(); !(mark == m_handedOver)) {
        m_handedOver = mark;
        m_watcher->setBaseline(mark);
    }
    m_watcher->start();
}

void SignedOnWatch::stop()
{
    if (m_watcher)
        m_watcher->stop();
}

bool SignedOnWatch::running() const { return m_watcher && m_watcher->state() != InboxWatcher::State::Stopped; }

bool SignedOnWatch::idling() const { return m_watcher && m_watcher->state() == InboxWatcher::State::Idling; }

}  // namespace kestrin::mail
