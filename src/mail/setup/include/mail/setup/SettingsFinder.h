#pragma once
/// Finds the mail servers of an address in the background, in this order, taking the first
/// source that answers: the provider's published configuration (autoconfig.<domain>, then
/// <domain>/.well-known), the shared ISP database, the DNS SRV records, the configuration of
/// the domain that receives the domain's mail (its MX host), and last a probe of the usual host
/// names. Sources run side by side where they can; a source is taken only once every source
/// before it has answered or given up. Each look-up has a short time-out and the whole search
/// gives up within ten seconds. Only TLS settings are offered for servers other than this
/// computer.

#include "mail/setup/FoundServers.h"

#include <QHostAddress>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

namespace kestrin::mail::setup {

/// Where a finding came from.
enum class FoundSource { ProviderConfig, IspDatabase, DnsRecords, MailHostConfig, Probe };

/// Where the finder looks. The defaults are the real internet; tests point them at loopback.
struct FinderSetup {
    /// Replaces https://autoconfig.{domain}, https://{domain} and the ISP database's base;
    /// "{domain}" in a base stands for the domain looked up.
    QString providerHostBase = QStringLiteral("https://autoconfig.{domain}");
    QString providerDomainBase = QStringLiteral("https://{domain}");
    QString ispDatabaseBase = QStringLiteral("https://autoconfig.thunderbird.net/v1.1");
    /// The DNS server asked for SRV, MX (and, when set, the probe's host names); null: the
    /// system's. Qt 6.4 asks it on port 53.
    QHostAddress dnsServer;
    /// The probe's ports, replaced (993, 465, 143 and 587 by others), for servers on loopback.
    QMap<int, int> probePorts;
    int lookupTimeoutMs = 3000;   ///< one look-up
    int overallTimeoutMs = 9500;  ///< the whole search
};

class SettingsFinder : public QObject {
    Q_OBJECT
public:
    explicit SettingsFinder(FinderSetup setup = {}, QObject* parent = nullptr);
    ~SettingsFinder() override;

    /// Starts looking up `address`, dropping a search still running. An address without a
    /// usable domain fails at once (the signal comes from the event loop).
    void find(const QString& address);
    /// Stops the search; no signal follows.
    void cancel();
    bool running() const;

    /// The words for the player on where the settings came from.
    static QString sourceWords(FoundSource source, const QString& domain, const QString& mailDomain = {});
    /// What is wrong with an address for a look-up, or "".
    static QString addressProblem(const QString& address);

signals:
    void found(const kestrin::mail::setup::FoundServers& servers, kestrin::mail::setup::FoundSource source,
               const QString& words);
    void failed(const QString& reason);
    /// What is being tried now, in words for the player.
    void progress(const QString& words);

private:
    struct Search;
    void finish();

    FinderSetup m_setup;
    std::unique_ptr<Search> m_search;
};

}  // namespace kestrin::mail::setup

Q_DECLARE_METATYPE(kestrin::mail::setup::FoundServers)
