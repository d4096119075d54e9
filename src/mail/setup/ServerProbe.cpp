/*
 * Finds mail servers by dialling guessed host names and reading their greeting. All candidates are
 * tried at once, each on its own socket, and every result goes through settle to conclude, which
 * picks the best one per protocol by the order of m_candidates. That order, fixed in the
 * constructor, is therefore the ranking. There is no timer here: the owner must call giveUp, or a
 * server that stays silent can hold the answer back. `done` is emitted once at most, after both
 * URLs are set.
 */
#include "ServerProbe.h"

#include <QDnsLookup>
#include <QSslSocket>
#include <QTcpSocket>

namespace kestrin::mail::setup {

// `ports` maps a usual port to the one really dialled: with 993 mapped to 10993 the candidate
// keeps 993, but both the connection and the reported URL use 10993. A port not in the map stands
// for itself.
ServerProbe::ServerProbe(const QString& domain, QHostAddress dnsServer, QMap<int, int> ports, QObject* parent)
    : QObject(parent), m_domain(domain), m_dnsServer(std::move(dnsServer)), m_ports(std::move(ports))
{
    // In the order they are preferred: implicit TLS first (RFC 8314), the protocol's own name
    // before the catch-all "mail.".
    const auto add = [this](const char* protocol, const char* prefix, int port, Security security) {
        m_candidates.push_back({QLatin1String(protocol), QLatin1String(prefix) + m_domain, port, security});
    };
    add("imap", "imap.", 993, Security::ImplicitTls);
    add("imap", "mail.", 993, Security::ImplicitTls);
    add("imap", "imap.", 143, Security::StartTls);
    add("imap", "mail.", 143, Security::StartTls);
    add("smtp", "smtp.", 465, Security::ImplicitTls);
    add("smtp", "mail.", 465, Security::ImplicitTls);
    add("smtp", "smtp.", 587, Security::StartTls);
    add("smtp", "mail.", 587, Security::StartTls);
}

void ServerProbe::start()
{
    if (m_dnsServer.isNull()) {
        for (std::size_t i = 0; i < m_candidates.size(); ++i)
            tryCandidate(i, m_candidates[i].host);
        return;
    }
    // The finder was told which DNS server to ask: the names are resolved there too.
    QStringList hosts;
    // Eight candidates share three names, so each name is looked up once and its answer handed to
    // all candidates that bear it.
    for (const Candidate& c : m_candidates)
        if (!hosts.contains(c.host))
            hosts.append(c.host);
    for (const QString& host : hosts) {
        auto* lookup = new QDnsLookup(QDnsLookup::A, host, m_dnsServer, this);
        connect(lookup, &QDnsLookup::finished, this, [this, lookup, host] {
            lookup->deleteLater();
            const auto records = lookup->hostAddressRecords();
            for (std::size_t i = 0; i < m_candidates.size(); ++i) {
                if (m_candidates[i].host != host)
                    continue;
                // A failed lookup has to settle its candidates too, or conclude would wait for
                // them until giveUp. Only the first A record is tried.
                if (lookup->error() != QDnsLookup::NoError || records.isEmpty())
                    settle(i, false);
                else
                    tryCandidate(i, records.first().value().toString());
            }
        });
        lookup->lookup();
    }
}

void ServerProbe::tryCandidate(std::size_t index, const QString& hostOrAddress)
{
    const Candidate& c = m_candidates[index];
    const quint16 port = static_cast<quint16>(m_ports.value(c.port, c.port));
    QTcpSocket* socket = nullptr;
    if (c.security == Security::ImplicitTls) {
        auto* tls = new QSslSocket(this);
        // Only the greeting is read here, and nothing is sent: the account's Test checks the
        // certificate before any password goes out.
        tls->setPeerVerifyMode(QSslSocket::VerifyNone);
        // The third argument keeps the host name as the TLS peer name even when an already
        // resolved address is dialled.
        tls->connectToHostEncrypted(hostOrAddress, port, c.host);
        socket = tls;
    } else {
        socket = new QTcpSocket(this);
        socket->connectToHost(hostOrAddress, port);
    }
    // A greeting may arrive in pieces, so the bytes are gathered across readyRead calls; the
    // handler's copy of the pointer keeps the buffer alive.
    auto greeting = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, index, greeting] {
        greeting->append(socket->read(512 - greeting->size()));
        // Judged at the first line end or at 512 bytes, whichever comes first, so that a peer
        // sending an endless line cannot keep the candidate open.
        if (!greeting->contains('\n') && greeting->size() < 512)
            return;
        const bool imap = m_candidates[index].protocol == QLatin1String("imap");
        const bool greeted =
            imap ? (greeting->startsWith("* OK") || greeting->startsWith("* PREAUTH")) : greeting->startsWith("220");
        socket->abort();
        // The socket is the sender of the signal being handled and must not be deleted on the
        // spot.
        socket->deleteLater();
        settle(index, greeted);
    });
    connect(socket, &QAbstractSocket::errorOccurred, this, [this, socket, index] {
        socket->abort();
        socket->deleteLater();
        settle(index, false);
    });
}

// Only the first result of a candidate counts: an error that follows its greeting, or anything
// after `done`, changes nothing.
void ServerProbe::settle(std::size_t index, bool greeted)
{
    if (m_done || m_candidates[index].state != Candidate::State::Trying)
        return;
    m_candidates[index].state = greeted ? Candidate::State::Greeted : Candidate::State::Failed;
    conclude(false);
}

void ServerProbe::conclude(bool giveUp)
{
    if (m_done)
        return;
    // Per protocol, the first candidate in order of preference that has not failed decides;
    // one still trying is waited for unless the time is up.
    bool waiting = false;
    QString urls[2];
    for (int p = 0; p < 2; ++p) {
        const QString protocol = QLatin1String(p == 0 ? "imap" : "smtp");
        for (const Candidate& c : m_candidates) {
            if (c.protocol != protocol || c.state == Candidate::State::Failed)
                continue;
            // Say imap. on 993 has failed, mail. on 993 is still trying and imap. on 143 has
            // greeted. Normally the probe waits, as mail. on 993 ranks higher; with giveUp it is
            // passed over and imap. on 143 wins.
            if (c.state == Candidate::State::Trying && !giveUp) {
                waiting = true;
                break;
            }
            if (c.state == Candidate::State::Greeted) {
                urls[p] = serverUrl(protocol, c.host, m_ports.value(c.port, c.port), c.security);
                break;
            }
        }
    }
    if (waiting)
        return;
    m_imapUrl = urls[0];
    m_smtpUrl = urls[1];
    // Set before the signal, so that a slot calling giveUp, or a late socket, finds the matter
    // closed.
    m_done = true;
    emit done();
}

}  // namespace kestrin::mail::setup
