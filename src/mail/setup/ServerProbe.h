#pragma once
/// The last resort of the finder: the usual host names (imap., mail., smtp. + domain) tried on
/// the implicit-TLS ports, then the STARTTLS ones. A server counts as found when it connects and
/// greets as IMAP or SMTP does; the account's Test then checks its certificate and the login.

#include "mail/setup/FoundServers.h"

#include <QHostAddress>
#include <QMap>
#include <QObject>

#include <optional>
#include <vector>

class QAbstractSocket;

namespace kestrin::mail::setup {

class ServerProbe : public QObject {
    Q_OBJECT
public:
    /// `dnsServer` null: host names are resolved by the system; else through that server.
    ServerProbe(const QString& domain, QHostAddress dnsServer, QMap<int, int> ports, QObject* parent);
    void start();
    /// Decides with what has answered so far (the time is up); `done` follows.
    void giveUp() { conclude(true); }

    /// The URLs found, once done; empty when a protocol has none.
    QString imapUrl() const { return m_imapUrl; }
    QString smtpUrl() const { return m_smtpUrl; }

signals:
    void done();

private:
    struct Candidate {
        QString protocol;
        QString host;
        int port = 0;  ///< the usual port; what is dialled may be replaced
        Security security = Security::ImplicitTls;
        enum class State { Trying, Greeted, Failed } state = State::Trying;
    };
    void tryCandidate(std::size_t index, const QString& hostOrAddress);
    void settle(std::size_t index, bool greeted);
    void conclude(bool giveUp);

    QString m_domain;
    QHostAddress m_dnsServer;
    QMap<int, int> m_ports;
    std::vector<Candidate> m_candidates;
    QString m_imapUrl;
    QString m_smtpUrl;
    bool m_done = false;
};

}  // namespace kestrin::mail::setup
