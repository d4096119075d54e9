/*
 * Finds the mail servers for an address by asking several sources and taking the best-ranked one
 * that answers. SettingsFinder is the outer shell: find checks the address, creates a Search and
 * turns its callbacks into signals. Search starts the web and DNS sources together, records each
 * result through settle, and lets decide walk them in the order of Step; the probe starts only
 * when all the others have nothing. Everything runs on the event loop without blocking, so results
 * may come in any order, late or after the search is over, and the states in m_outcomes and m_over
 * decide what still counts.
 */
#include "mail/setup/SettingsFinder.h"

#include "ServerProbe.h"
#include "mail/setup/ClientConfig.h"

#include <QDnsLookup>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <array>
#include <functional>
#include <optional>

namespace kestrin::mail::setup {

namespace {

// The sources in the order they are taken.
enum Step { ProviderHost, ProviderDomain, IspDatabase, DnsRecords, MailHostIsp, MailHostProvider, Probe, StepCount };

// Idle has not been started, Pending awaits an answer, and Found and Nothing are final. decide
// waits on Idle as on Pending, so a source that fails while start is still launching others cannot
// end the search early.
enum class State { Idle, Pending, Found, Nothing };

/// Set on a reply this side broke off (an unsafe redirect, too large), which is no time-out.
constexpr const char* kRefused = "kestrinRefused";

// A base without the placeholder comes back unchanged.
QString withDomain(QString base, const QString& domain)
{
    base.replace(QLatin1String("{domain}"), domain);
    return base;
}

/// Settings come over HTTPS, or from this computer (tests, a local mail server).
bool allowedUrl(const QUrl& url)
{
    if (!url.isValid())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    return url.scheme() == QLatin1String("http") && isThisComputer(url.host());
}

// DNS names may carry the root dot, which isPlainHost refuses. The target "." becomes empty, and
// the callers treat that as no host.
QString bareHost(QString host)
{
    if (host.endsWith(QLatin1Char('.')))
        host.chop(1);
    return host;
}

}  // namespace

// One search for one address, used once. It stays a valid object for a while after its end,
// because its owner deletes it through the event loop; calls that arrive in that time must do no
// harm, which is what m_over and the final states are for.
struct SettingsFinder::Search : QObject {
    struct Outcome {
        State state = State::Idle;
        FoundServers servers;
        // Tells silence from a negative answer; only fail reads it, to choose its words.
        bool timedOut = false;
    };

    Search(const FinderSetup& setup, const QString& address, const AddressParts& parts)
        : m_setup(setup), m_address(address), m_parts(parts)
    {}

    // The owner sets these three before start. They are called without a check, an empty
    // std::function throws, and start already reports progress before it returns.
    std::function<void(const FoundServers&, FoundSource, const QString&)> onFound;
    std::function<void(const QString&)> onFailed;
    std::function<void(const QString&)> onProgress;

    void start()
    {
        m_network = new QNetworkAccessManager(this);
        m_network->setStrictTransportSecurityEnabled(false);
        QTimer::singleShot(m_setup.overallTimeoutMs, this, [this] { giveUp(); });
        const QString& d = m_parts.domain;
        // A fetch whose URL is not allowed settles at once, inside this call, and so runs decide
        // while the sources below are still Idle.
        fetch(ProviderHost, withDomain(m_setup.providerHostBase, d) + QLatin1String("/mail/config-v1.1.xml"));
        fetch(ProviderDomain, withDomain(m_setup.providerDomainBase, d) +
                                  QLatin1String("/.well-known/autoconfig/mail/config-v1.1.xml"));
        fetch(IspDatabase, withDomain(m_setup.ispDatabaseBase, d) + QLatin1Char('/') + d);
        lookUpServiceRecords();
        lookUpMailHost();
        // Reports the first progress when nothing has settled yet.
        decide();
    }

    /// Ends the search with what the earlier sources found, else with why nothing was.
    void decide()
    {
        if (m_over)
            return;
        // The first source that is not Nothing rules. If the ISP database has found servers while
        // ProviderHost is still pending, the walk stops at ProviderHost and waits; once both
        // provider sources have nothing, the stored database result is taken at once.
        for (int step = 0; step < StepCount; ++step) {
            Outcome& o = m_outcomes[static_cast<std::size_t>(step)];
            if (o.state == State::Nothing)
                continue;
            if (o.state == State::Found) {
                m_over = true;
                onFound(o.servers, sourceOf(step), sourceWords(sourceOf(step), m_parts.domain, m_mailDomain));
                return;
            }
            // Reached only when all six sources before the probe have nothing, so no guessed host
            // is dialled while a published setting may still come.
            if (o.state == State::Idle && step == Probe)
                startProbe();
            tell(step);
            return;
        }
        fail(false);
    }

    void giveUp()
    {
        if (m_over)
            return;
        // The probe may already have greeting servers: it decides with what it has.
        if (m_probe && m_outcomes[Probe].state == State::Pending) {
            // Emits `done` before it returns, unless the probe was already through, and the slot
            // set in startProbe then settles the step and runs decide. m_over shows afterwards
            // whether that ended the search.
            m_probe->giveUp();
            if (m_over)
                return;
        }
        fail(true);
    }

private:
    // Seven steps map to five sources: the two provider addresses count as one for the player, and
    // so do the two lookups for the mail host's domain.
    static FoundSource sourceOf(int step)
    {
        switch (step) {
        case ProviderHost:
        case ProviderDomain:
            return FoundSource::ProviderConfig;
        case IspDatabase:
            return FoundSource::IspDatabase;
        case DnsRecords:
            return FoundSource::DnsRecords;
        case MailHostIsp:
        case MailHostProvider:
            return FoundSource::MailHostConfig;
        default:
            return FoundSource::Probe;
        }
    }

    void tell(int step)
    {
        const FoundSource source = sourceOf(step);
        // decide comes by after each settled step; without this check the same sentence would be
        // repeated, for instance when ProviderHost gives way to ProviderDomain.
        if (m_told == source)
            return;
        m_told = source;
        const QString& d = m_parts.domain;
        switch (source) {
        case FoundSource::ProviderConfig:
            onProgress(QObject::tr("Looking for the published mail settings of %1…").arg(d));
            break;
        case FoundSource::IspDatabase:
            onProgress(QObject::tr("Looking %1 up in the shared database of mail providers…").arg(d));
            break;
        case FoundSource::DnsRecords:
            onProgress(QObject::tr("Looking for the mail servers in the DNS records of %1…").arg(d));
            break;
        case FoundSource::MailHostConfig:
            onProgress(QObject::tr("Looking up the settings of the domain that receives the mail of %1…").arg(d));
            break;
        case FoundSource::Probe:
            onProgress(QObject::tr("Trying the usual server names of %1…").arg(d));
            break;
        }
    }

    void fail(bool outOfTime)
    {
        // Set before the callbacks, so that nothing arriving later can report a second outcome.
        m_over = true;
        const QString& d = m_parts.domain;
        // Every source that was asked gave no answer at all: the network, not the domain.
        bool allTimedOut = true;
        // A single definite answer, such as a 404, has timedOut false and turns this off; the
        // player then reads that no settings were found, not that the network was slow.
        for (const Outcome& o : m_outcomes)
            allTimedOut = allTimedOut && (o.state == State::Idle || o.timedOut);
        // The most specific reason comes first: settings that exist but are unencrypted, then the
        // unreachable database, then time, and last the plain statement that nothing was found.
        // When the overall time is up, the database gives way to the time-out.
        if (m_plainOnly)
            onFailed(
                QObject::tr("The mail settings of %1 offer only unencrypted connections, and Kestrin' uses servers "
                            "other than this computer only over TLS. Ask your provider for secure (SSL/TLS) settings, "
                            "or enter the servers by hand.")
                    .arg(d));
        else if (m_databaseUnreachable && !outOfTime)
            onFailed(QObject::tr("The mail settings of %1 could not be looked up: the shared database of mail "
                                 "providers could not be reached. Check the network connection and try again, or "
                                 "enter the servers by hand.")
                         .arg(d));
        else if (outOfTime || allTimedOut)
            onFailed(QObject::tr("Looking up the mail settings of %1 took too long: no answer came in time. Check the "
                                 "network connection and try again, or enter the servers by hand.")
                         .arg(d));
        else
            onFailed(QObject::tr("No mail settings were found for %1. Check the address, or enter the servers by hand "
                                 "(your provider's help pages name them).")
                         .arg(d));
    }

    // The one way a source reaches a final state. Each call that changes something runs decide,
    // which may end the search and call the owner's callbacks before this returns.
    void settle(int step, State state, const FoundServers& servers = {}, bool timedOut = false)
    {
        Outcome& o = m_outcomes[static_cast<std::size_t>(step)];
        // The first final state stands: a reply after its time limit, or the second of two reports
        // of one abort, is ignored.
        if (o.state == State::Found || o.state == State::Nothing)
            return;
        o.state = state;
        o.servers = servers;
        o.timedOut = timedOut;
        decide();
    }

    // An absolute limit per step, counted from this call. `onTimeout` breaks off the work; should
    // that already settle the step, the settle after it has no effect.
    void timeLimit(int step, std::function<void()> onTimeout = {})
    {
        QTimer::singleShot(m_setup.lookupTimeoutMs, this, [this, step, onTimeout] {
            if (m_outcomes[static_cast<std::size_t>(step)].state != State::Pending)
                return;
            if (onTimeout)
                onTimeout();
            settle(step, State::Nothing, {}, true);
        });
    }

    // Makes the step Pending, and each path from here settles it: a refused URL at once, a
    // finished reply in its handler, silence through the time limit. A step left Pending would
    // block all sources ranked below it until the overall time is up.
    void fetch(int step, const QString& text)
    {
        m_outcomes[static_cast<std::size_t>(step)].state = State::Pending;
        const QUrl url(text);
        if (!allowedUrl(url)) {
            settle(step, State::Nothing);
            return;
        }
        QNetworkRequest request(url);
        // Limits a stall without any bytes; timeLimit below also ends a transfer that keeps
        // trickling.
        request.setTransferTimeout(m_setup.lookupTimeoutMs);
        // Each redirect waits for redirectAllowed, so the rule for the first URL also holds for
        // each hop, three at most. Without it, a redirect could lead from https to plain http on
        // another host.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
        request.setMaximumRedirectsAllowed(3);
        request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Kestrin"));
        QNetworkReply* reply = m_network->get(request);
        connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl& to) {
            if (allowedUrl(to)) {
                emit reply->redirectAllowed();
            } else {
                // Marked before abort, because abort emits finished, whose handler reads the mark
                // to tell a refusal from a time-out.
                reply->setProperty(kRefused, true);
                reply->abort();
            }
        });
        // Mail settings are a few kilobytes: anything much larger is not read to its end.
        const auto tooLarge = [reply] {
            // Both tests are needed: a missing Content-Length reads as 0, and then only the bytes
            // received so far show the size.
            return reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > kMaxConfigBytes ||
                   reply->bytesAvailable() > kMaxConfigBytes;
        };
        const auto refuseTooLarge = [reply, tooLarge] {
            if (tooLarge()) {
                reply->setProperty(kRefused, true);
                reply->abort();
            }
        };
        connect(reply, &QNetworkReply::metaDataChanged, reply, refuseTooLarge);
        connect(reply, &QNetworkReply::readyRead, reply, refuseTooLarge);
        connect(reply, &QNetworkReply::finished, this, [this, step, reply] {
            reply->deleteLater();
            // Without an HTTP response the attribute is missing and the status is 0, which the
            // test for 200 turns away.
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            // Errors below 100 are the network's (no such host, refused, unreachable), not the server's.
            if (step == IspDatabase && reply->error() > QNetworkReply::NoError &&
                reply->error() < QNetworkReply::ProxyConnectionRefusedError &&
                reply->error() != QNetworkReply::OperationCanceledError)
                m_databaseUnreachable = true;
            if (reply->error() != QNetworkReply::NoError || status != 200) {
                // Cancelled by the time limit, unless it was refused here.
                settle(step, State::Nothing, {},
                       reply->error() == QNetworkReply::OperationCanceledError && !reply->property(kRefused).toBool());
                return;
            }
            // One byte more than the limit is read, so that parseClientConfig sees an oversized
            // body as too large instead of taking its cut-off start for the whole.
            const ClientConfigResult config = parseClientConfig(reply->read(kMaxConfigBytes + 1), m_address);
            // Kept across all sources: one configuration offering only unencrypted servers is
            // enough for fail to name that cause, if no other source finds servers.
            m_plainOnly = m_plainOnly || config.plainOnly;
            if (config.servers)
                settle(step, State::Found, *config.servers);
            else
                settle(step, State::Nothing);
        });
        // The raw pointer is used only while the step is Pending. The finished handler, which
        // schedules the reply's deletion, settles the step, so a deleted reply is not aborted
        // here.
        timeLimit(step, [reply] { reply->abort(); });
    }

    QDnsLookup* dnsLookup(QDnsLookup::Type type, const QString& name)
    {
        auto* lookup = m_setup.dnsServer.isNull() ? new QDnsLookup(type, name, this)
                                                  : new QDnsLookup(type, name, m_setup.dnsServer, this);
        return lookup;
    }

    // Runs four SRV lookups as one source: their handlers share `answers` and `left`, and only the
    // last to arrive settles the step.
    void lookUpServiceRecords()
    {
        m_outcomes[DnsRecords].state = State::Pending;
        // Implicit TLS before STARTTLS (RFC 8314), IMAP and submission (RFC 6186).
        static const std::array<std::pair<const char*, Security>, 4> services = {{
            {"_imaps._tcp.", Security::ImplicitTls},
            {"_imap._tcp.", Security::StartTls},
            {"_submissions._tcp.", Security::ImplicitTls},
            {"_submission._tcp.", Security::StartTls},
        }};
        auto answers = std::make_shared<std::array<QString, 4>>();
        // Must equal the number of services: a larger count would never reach 0 and leave the step
        // to its time limit.
        auto left = std::make_shared<int>(4);
        for (std::size_t i = 0; i < services.size(); ++i) {
            QDnsLookup* lookup = dnsLookup(QDnsLookup::SRV, QLatin1String(services[i].first) + m_parts.domain);
            connect(lookup, &QDnsLookup::finished, this, [this, lookup, i, answers, left] {
                lookup->deleteLater();
                (*answers)[i] =
                    serviceUrl(lookup, i < 2 ? QStringLiteral("imap") : QStringLiteral("smtp"), services[i].second);
                if (--*left > 0)
                    return;
                FoundServers found;
                // The answers keep the places of their services, whatever order they arrive in. If
                // _imaps has no record and _imap has one, slot 0 is empty and slot 1 is used;
                // slots 2 and 3 do the same for SMTP.
                found.imapUrl = !(*answers)[0].isEmpty() ? (*answers)[0] : (*answers)[1];
                found.smtpUrl = !(*answers)[2].isEmpty() ? (*answers)[2] : (*answers)[3];
                // SRV records carry no user name, so the whole address is assumed.
                found.userName = m_address;
                if (found.imapUrl.isEmpty() || found.smtpUrl.isEmpty())
                    settle(DnsRecords, State::Nothing);
                else
                    settle(DnsRecords, State::Found, found);
            });
            lookup->lookup();
        }
        timeLimit(DnsRecords);
    }

    /// The URL of the best SRV record of a lookup, or "" when there is none (a target of "."
    /// says the service is not offered).
    static QString serviceUrl(QDnsLookup* lookup, const QString& protocol, Security security)
    {
        if (lookup->error() != QDnsLookup::NoError)
            return {};
        const QList<QDnsServiceRecord> records = lookup->serviceRecords();  // sorted by priority and weight
        for (const QDnsServiceRecord& r : records) {
            const QString target = bareHost(r.target());
            // Ends the search of the list instead of trying the next record. A target that is
            // merely unusable, because serverUrl refuses it, is passed over.
            if (target.isEmpty() || target == QLatin1String(".") || r.port() == 0)
                return {};
            if (const QString url = serverUrl(protocol, target, r.port(), security); !url.isEmpty())
                return url;
        }
        return {};
    }

    // Handles a domain whose mail is received under another domain, as with hosted mail: the MX
    // record leads to that domain, and its settings are then fetched from the database and from
    // its own host. Both steps are Pending from the start, so that decide waits for them while the
    // MX answer is outstanding.
    void lookUpMailHost()
    {
        m_outcomes[MailHostIsp].state = State::Pending;
        m_outcomes[MailHostProvider].state = State::Pending;
        QDnsLookup* lookup = dnsLookup(QDnsLookup::MX, m_parts.domain);
        connect(lookup, &QDnsLookup::finished, this, [this, lookup] {
            lookup->deleteLater();
            if (m_over || m_outcomes[MailHostIsp].state != State::Pending)
                return;                                          // timed out
            // For the exchange mx1.mail.example.net the domain becomes example.net. An address at
            // shop.example.com with its mail at mail.example.com gives example.com, which differs
            // from the address's domain and is asked too.
            const auto records = lookup->mailExchangeRecords();  // sorted by preference
            QString mailDomain;
            if (lookup->error() == QDnsLookup::NoError && !records.isEmpty())
                mailDomain = registrableDomain(bareHost(records.first().exchange()));
            // The mail host's domain says something new only when it is another domain.
            if (mailDomain.isEmpty() || mailDomain == m_parts.domain ||
                !splitAddress(QLatin1String("x@") + mailDomain)) {
                // Both steps have to be settled, as each one on its own would hold up the probe.
                settle(MailHostIsp, State::Nothing);
                settle(MailHostProvider, State::Nothing);
                return;
            }
            // Set before the fetches: a value here tells the timer below that the MX stage is
            // over, and decide needs the name for the words shown with a result.
            m_mailDomain = mailDomain;
            fetch(MailHostIsp, withDomain(m_setup.ispDatabaseBase, mailDomain) + QLatin1Char('/') + mailDomain);
            fetch(MailHostProvider,
                  withDomain(m_setup.providerHostBase, mailDomain) + QLatin1String("/mail/config-v1.1.xml"));
        });
        lookup->lookup();
        // timeLimit would not do here, since the steps are still Pending while their fetches run
        // and would be cut off by the MX lookup's clock. Each fetch brings its own limit, so with
        // a limit of 5000 ms these two steps may take close to 10000 ms.
        QTimer::singleShot(m_setup.lookupTimeoutMs, this, [this] {
            if (!m_mailDomain.isEmpty() || m_over)
                return;
            settle(MailHostIsp, State::Nothing, {}, true);
            settle(MailHostProvider, State::Nothing, {}, true);
        });
    }

    void startProbe()
    {
        m_outcomes[Probe].state = State::Pending;
        m_probe = new ServerProbe(m_parts.domain, m_setup.dnsServer, m_setup.probePorts, this);
        // `done` comes once, with whatever URLs the probe has. A server for one protocol alone is
        // no result, as with the other sources.
        connect(m_probe, &ServerProbe::done, this, [this] {
            FoundServers found;
            found.imapUrl = m_probe->imapUrl();
            found.smtpUrl = m_probe->smtpUrl();
            found.userName = m_address;
            if (found.imapUrl.isEmpty() || found.smtpUrl.isEmpty())
                settle(Probe, State::Nothing, {}, m_probeTimedOut);
            else
                settle(Probe, State::Found, found);
        });
        m_probe->start();
        QTimer::singleShot(m_setup.lookupTimeoutMs, m_probe, [this] {
            // Set first, because giveUp emits `done` before it returns and the slot above reads
            // this flag.
            m_probeTimedOut = true;
            m_probe->giveUp();
        });
    }

    // A copy, so the search does not depend on the finder's own setup.
    const FinderSetup m_setup;
    QString m_address;
    AddressParts m_parts;
    QNetworkAccessManager* m_network = nullptr;
    std::array<Outcome, StepCount> m_outcomes{};
    // The domain taken from the MX record; empty until that lookup has given a usable one.
    QString m_mailDomain;
    ServerProbe* m_probe = nullptr;
    bool m_plainOnly = false;
    bool m_probeTimedOut = false;
    // Set once, when the search has found servers or failed, and never cleared; decide and giveUp
    // then return at once.
    bool m_over = false;
    std::optional<FoundSource> m_told;   ///< the source the player was last told of
    bool m_databaseUnreachable = false;  ///< the ISP database, always there, could not be reached
};

SettingsFinder::SettingsFinder(FinderSetup setup, QObject* parent) : QObject(parent), m_setup(std::move(setup))
{
    // Lets FoundServers travel as a signal argument through a queued connection.
    qRegisterMetaType<FoundServers>();
}

// Defined here, where Search is a complete type, since deleting one through the unique_ptr needs
// that.
SettingsFinder::~SettingsFinder() = default;

// Returns an empty string for an address that can be looked up. "ann" and "ann@" lack a domain;
// "ann@localhost" gets the last message, because splitAddress wants at least one dot.
QString SettingsFinder::addressProblem(const QString& address)
{
    if (address.trimmed().isEmpty())
        return QObject::tr("Enter your mail address first.");
    if (!address.contains(QLatin1Char('@')) || address.trimmed().endsWith(QLatin1Char('@')))
        return QObject::tr("The address has no domain (the part after the @, as in you@example.com), so its servers "
                           "cannot be looked up.");
    if (!splitAddress(address))
        return QObject::tr("The part of the address after the @ is not a domain name, so its servers cannot be looked "
                           "up.");
    return {};
}

// `mailDomain` is used for MailHostConfig alone and may be empty for the other sources.
QString SettingsFinder::sourceWords(FoundSource source, const QString& domain, const QString& mailDomain)
{
    switch (source) {
    case FoundSource::ProviderConfig:
        return QObject::tr("Found in the provider's published settings");
    case FoundSource::IspDatabase:
        return QObject::tr("Found in the shared database of mail providers");
    case FoundSource::DnsRecords:
        return QObject::tr("Found in the DNS records of %1").arg(domain);
    case FoundSource::MailHostConfig:
        return QObject::tr("Found in the settings of %1, which receives the mail of %2").arg(mailDomain, domain);
    case FoundSource::Probe:
        break;
    }
    return QObject::tr("Found by trying the usual server names");
}

// Starting anew ends a search still running, without a signal from it. `progress` may be emitted
// before this returns.
void SettingsFinder::find(const QString& rawAddress)
{
    cancel();
    const QString address = rawAddress.trimmed();
    const auto parts = splitAddress(address);
    if (!parts) {
        const QString why = addressProblem(address);
        // Sent through the event loop, so that the caller hears of the failure after this call has
        // returned, as it would with a real search.
        QTimer::singleShot(0, this, [this, why] { emit failed(why); });
        return;
    }
    m_search = std::make_unique<Search>(m_setup, address, *parts);
    // A search let go (cancelled, or ended inside its own call) dies with the finder at the
    // latest, network threads and all, even when no event loop runs again to delete it.
    m_search->setParent(this);
    m_search->onFound = [this](const FoundServers& servers, FoundSource source, const QString& words) {
        // The search is let go before the signal, so a slot finds running() false and may call
        // find again. `servers` refers into the old Search, which stays alive until the event loop
        // deletes it.
        finish();
        emit found(servers, source, words);
    };
    m_search->onFailed = [this](const QString& why) {
        finish();
        emit failed(why);
    };
    m_search->onProgress = [this](const QString& words) { emit progress(words); };
    m_search->start();
}

void SettingsFinder::finish()
{
    // The search may be in the middle of one of its own calls: it goes once that returns.
    if (m_search)
        m_search.release()->deleteLater();
}

// Unlike finish, this silences the search: its timers and replies can still fire until it is
// deleted. The callbacks become functions that do nothing, not empty ones, which would throw when
// called.
void SettingsFinder::cancel()
{
    if (m_search) {
        m_search->onFound = [](const FoundServers&, FoundSource, const QString&) {};
        m_search->onFailed = [](const QString&) {};
        m_search->onProgress = [](const QString&) {};
        m_search.release()->deleteLater();
    }
}

// False as well after find has rejected an address, even though `failed` is still to come.
bool SettingsFinder::running() const { return m_search != nullptr; }

}  // namespace kestrin::mail::setup
