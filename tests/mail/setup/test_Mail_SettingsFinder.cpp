// The settings finder against real servers on loopback: an HTTP server of the test's own for the
// published configurations and the ISP database, a DNS server (python3-dnslib) for SRV, MX and
// A records, and the loopback mail servers for the probe of the usual names.
#include "../MailStack.h"
#include "LocalServers.h"

#include "mail/setup/SettingsFinder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace kestrin::mail::setup;
using namespace kestrin::mail::test;

namespace {

struct Outcome {
    bool done = false;
    std::optional<FoundServers> servers;
    FoundSource source = FoundSource::Probe;
    QString words;
    QString failure;
    QStringList progress;
};

/// Runs one search to its end (the finder gives up within its own limit).
Outcome findWith(SettingsFinder& finder, const QString& address)
{
    auto out = std::make_shared<Outcome>();
    QObject context;
    QObject::connect(&finder, &SettingsFinder::found, &context,
                     [out](const FoundServers& s, FoundSource source, const QString& words) {
                         out->done = true;
                         out->servers = s;
                         out->source = source;
                         out->words = words;
                     });
    QObject::connect(&finder, &SettingsFinder::failed, &context, [out](const QString& why) {
        out->done = true;
        out->failure = why;
    });
    QObject::connect(&finder, &SettingsFinder::progress, &context,
                     [out](const QString& words) { out->progress.append(words); });
    finder.find(address);
    QElapsedTimer clock;
    clock.start();
    while (!out->done && clock.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return *out;
}

const QByteArray kHostConfig = clientConfig("imap.host.test", 993, "SSL", "smtp.host.test", 465, "SSL");

/// One HTTP and one DNS server for every domain below, as the sources they stand for.
class SettingsFinderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_http = new LocalHttpServer;
        const auto provider = [](const char* domain, const QByteArray& body, int delayMs = 0) {
            s_http->serve(QStringLiteral("/host/%1/mail/config-v1.1.xml").arg(QLatin1String(domain)),
                          LocalHttpServer::Answer{200, body, delayMs, {}});
        };
        const auto wellKnown = [](const char* domain, const QByteArray& body) {
            s_http->serve(
                QStringLiteral("/domain/%1/.well-known/autoconfig/mail/config-v1.1.xml").arg(QLatin1String(domain)),
                body);
        };
        const auto isp = [](const char* domain, const QByteArray& body) {
            s_http->serve(QStringLiteral("/ispdb/%1").arg(QLatin1String(domain)), body);
        };
        provider("host.test", kHostConfig);
        wellKnown("wellknown.test",
                  clientConfig("imap.wellknown.test", 143, "STARTTLS", "smtp.wellknown.test", 587, "STARTTLS"));
        isp("isp.test", clientConfig("imap.isp.test", 993, "SSL", "smtp.isp.test", 465, "SSL", "%EMAILLOCALPART%"));
        // The provider answers late, the database at once: the provider still wins.
        provider("slow.test", clientConfig("imap.slow.test", 993, "SSL", "smtp.slow.test", 465, "SSL"), 400);
        isp("slow.test", clientConfig("db.slow.test", 993, "SSL", "db.slow.test", 465, "SSL"));
        provider("plain.test", clientConfig("imap.plain.test", 143, "plain", "smtp.plain.test", 25, "plain"));
        // Hostile or broken first answers give way to the next source.
        provider("huge.test", QByteArray(2 * 1024 * 1024, '<'));
        isp("huge.test", clientConfig("imap.huge.test", 993, "SSL", "smtp.huge.test", 465, "SSL"));
        s_http->serve("/host/endless.test/mail/config-v1.1.xml",
                      LocalHttpServer::Answer{200, QByteArray(3 * 1024 * 1024, ' '), 0, {}, false});
        isp("endless.test", clientConfig("imap.endless.test", 993, "SSL", "smtp.endless.test", 465, "SSL"));
        provider("broken.test", "<clientConfig><emailProvider><incomingServer");
        wellKnown("broken.test", clientConfig("imap.broken.test", 993, "SSL", "smtp.broken.test", 465, "SSL"));
        s_http->serve("/host/redirect.test/mail/config-v1.1.xml",
                      LocalHttpServer::Answer{302, {}, 0, "Location: http://192.0.2.1/mail/config-v1.1.xml\r\n"});
        isp("redirect.test", clientConfig("imap.redirect.test", 993, "SSL", "smtp.redirect.test", 465, "SSL"));
        isp("mailhost.example",
            clientConfig("imap.mailhost.example", 993, "SSL", "smtp.mailhost.example", 465, "SSL", "%EMAILADDRESS%",
                         "<documentation url=\"https://help.mailhost.example/imap\"/>"));

        s_dns = new LocalDnsServer(QJsonArray{
            srvRecord("_imaps._tcp.srv.test", 993, "imap.srv.test"),
            srvRecord("_imap._tcp.srv.test", 143, "imap.srv.test"),
            srvRecord("_submissions._tcp.srv.test", 465, "smtp.srv.test"),
            srvRecord("_submission._tcp.srv.test", 587, "smtp.srv.test"),
            // No implicit TLS here ("." says so): STARTTLS it is.
            srvRecord("_imaps._tcp.starttls.test", 0, "."),
            srvRecord("_imap._tcp.starttls.test", 143, "mail.starttls.test"),
            srvRecord("_submission._tcp.starttls.test", 587, "mail.starttls.test"),
            mxRecord("mx.test", "aspmx.l.mailhost.example"),
            mxRecord("mx.test", "backup.other.example", 20),
            aRecord("imap.probe.test", "127.0.0.1"),
            aRecord("smtp.probe.test", "127.0.0.1"),
        });
    }
    static void TearDownTestSuite()
    {
        delete s_dns;
        delete s_http;
    }
    void SetUp() override
    {
        if (!s_dns->running())
            GTEST_SKIP() << s_dns->why().toStdString();
    }

    static FinderSetup setup()
    {
        FinderSetup s;
        s.providerHostBase = s_http->base() + "/host/{domain}";
        s.providerDomainBase = s_http->base() + "/domain/{domain}";
        s.ispDatabaseBase = s_http->base() + "/ispdb";
        s.dnsServer = s_dns->address();
        s.probePorts = {{993, 1993}, {465, 2465}, {143, 1143}, {587, 2525}};
        return s;
    }

    static inline LocalHttpServer* s_http = nullptr;
    static inline LocalDnsServer* s_dns = nullptr;
};

struct FoundCase {
    const char* address;
    FoundSource source;
    const char* imapUrl;
    const char* smtpUrl;
    const char* userName;
    const char* wordsHave;
};

void PrintTo(const FoundCase& c, std::ostream* os) { *os << c.address; }

class SettingsFinderFound : public SettingsFinderTest, public ::testing::WithParamInterface<FoundCase> {};

TEST_P(SettingsFinderFound, TakesTheFirstSourceThatAnswers)
{
    const FoundCase& c = GetParam();
    SettingsFinder finder(setup());
    const Outcome out = findWith(finder, QString::fromLatin1(c.address));
    ASSERT_TRUE(out.servers) << c.address << ": " << out.failure.toStdString();
    EXPECT_EQ(out.source, c.source) << c.address;
    EXPECT_EQ(out.servers->imapUrl.toStdString(), c.imapUrl) << c.address;
    EXPECT_EQ(out.servers->smtpUrl.toStdString(), c.smtpUrl) << c.address;
    EXPECT_EQ(out.servers->userName.toStdString(), c.userName) << c.address;
    EXPECT_TRUE(out.words.contains(QLatin1String(c.wordsHave))) << out.words.toStdString();
    EXPECT_FALSE(finder.running());
}

INSTANTIATE_TEST_SUITE_P(
    Sources, SettingsFinderFound,
    ::testing::Values(FoundCase{"you@host.test", FoundSource::ProviderConfig, "imaps://imap.host.test",
                                "smtps://smtp.host.test", "you@host.test",
                                "Found in the provider's published settings"},
                      FoundCase{"You@WellKnown.test", FoundSource::ProviderConfig, "imap://imap.wellknown.test",
                                "smtp://smtp.wellknown.test:587", "You@WellKnown.test",
                                "provider's published settings"},
                      FoundCase{"you@isp.test", FoundSource::IspDatabase, "imaps://imap.isp.test",
                                "smtps://smtp.isp.test", "you", "shared database"},
                      FoundCase{"you@slow.test", FoundSource::ProviderConfig, "imaps://imap.slow.test",
                                "smtps://smtp.slow.test", "you@slow.test", "provider's"},
                      FoundCase{"you@huge.test", FoundSource::IspDatabase, "imaps://imap.huge.test",
                                "smtps://smtp.huge.test", "you@huge.test", "shared database"},
                      FoundCase{"you@endless.test", FoundSource::IspDatabase, "imaps://imap.endless.test",
                                "smtps://smtp.endless.test", "you@endless.test", "shared database"},
                      FoundCase{"you@broken.test", FoundSource::ProviderConfig, "imaps://imap.broken.test",
                                "smtps://smtp.broken.test", "you@broken.test", "provider's"},
                      FoundCase{"you@redirect.test", FoundSource::IspDatabase, "imaps://imap.redirect.test",
                                "smtps://smtp.redirect.test", "you@redirect.test", "shared database"},
                      FoundCase{"you@srv.test", FoundSource::DnsRecords, "imaps://imap.srv.test",
                                "smtps://smtp.srv.test", "you@srv.test", "Found in the DNS records of srv.test"},
                      FoundCase{"you@starttls.test", FoundSource::DnsRecords, "imap://mail.starttls.test",
                                "smtp://mail.starttls.test:587", "you@starttls.test", "DNS records of starttls.test"},
                      FoundCase{"you@mx.test", FoundSource::MailHostConfig, "imaps://imap.mailhost.example",
                                "smtps://smtp.mailhost.example", "you@mx.test",
                                "Found in the settings of mailhost.example, which receives the mail of mx.test"}),
    [](const auto& p) { return "case" + std::to_string(p.index); });

TEST_F(SettingsFinderTest, ProbesTheUsualNamesOnTheMailServers)
{
    REQUIRE_MAILSTACK();
    SettingsFinder finder(setup());
    const Outcome out = findWith(finder, "alice@probe.test");
    ASSERT_TRUE(out.servers) << out.failure.toStdString();
    EXPECT_EQ(out.source, FoundSource::Probe);
    EXPECT_EQ(out.words, "Found by trying the usual server names");
    // Implicit TLS is preferred to STARTTLS where both answer.
    EXPECT_EQ(out.servers->imapUrl, "imaps://imap.probe.test:1993");
    EXPECT_EQ(out.servers->smtpUrl, "smtps://smtp.probe.test:2465");
    EXPECT_TRUE(out.progress.contains("Trying the usual server names of probe.test…"))
        << out.progress.join(" | ").toStdString();
}

TEST_F(SettingsFinderTest, LearnsFromTheMxRecordWhereTheHelpPageIs)
{
    SettingsFinder finder(setup());
    const Outcome out = findWith(finder, "you@mx.test");
    ASSERT_TRUE(out.servers) << out.failure.toStdString();
    EXPECT_EQ(out.servers->helpUrl, "https://help.mailhost.example/imap");
    EXPECT_FALSE(out.servers->needsMoreThanPassword());  // a help page alone asks for nothing more
}

struct FailCase {
    const char* address;
    const char* wordsHave;
};

void PrintTo(const FailCase& c, std::ostream* os) { *os << '"' << c.address << '"'; }

class SettingsFinderFails : public SettingsFinderTest, public ::testing::WithParamInterface<FailCase> {};

TEST_P(SettingsFinderFails, SaysWhyInPlainWords)
{
    const FailCase& c = GetParam();
    SettingsFinder finder(setup());
    const Outcome out = findWith(finder, QString::fromUtf8(c.address));
    ASSERT_TRUE(out.done) << c.address;
    EXPECT_FALSE(out.servers) << c.address;
    EXPECT_TRUE(out.failure.contains(QString::fromUtf8(c.wordsHave))) << c.address << ": " << out.failure.toStdString();
}

INSTANTIATE_TEST_SUITE_P(BadInput, SettingsFinderFails,
                         ::testing::Values(FailCase{"", "Enter your mail address"}, FailCase{"you", "has no domain"},
                                           FailCase{"you@", "has no domain"},
                                           FailCase{"you@host_test", "not a domain name"},
                                           FailCase{"you@host.test/../x", "not a domain name"},
                                           FailCase{"you@nothing.test", "No mail settings were found for nothing.test"},
                                           FailCase{"you@plain.test", "only unencrypted connections"}),
                         [](const auto& p) { return "case" + std::to_string(p.index); });

TEST_F(SettingsFinderTest, AnUnreachableDatabaseSaysTheNetworkIsDown)
{
    FinderSetup s = setup();
    // A port nothing listens on: connections are refused, as they are off line.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString nowhere = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
    closed.close();
    s.providerHostBase = s.providerDomainBase = s.ispDatabaseBase = nowhere;
    SettingsFinder finder(s);
    const Outcome out = findWith(finder, "you@nothing.test");
    EXPECT_FALSE(out.servers);
    EXPECT_TRUE(out.failure.contains("could not be reached")) << out.failure.toStdString();
    // Each kind of source is announced once.
    EXPECT_EQ(out.progress.count("Looking for the published mail settings of nothing.test…"), 1)
        << out.progress.join(" | ").toStdString();
}

TEST_F(SettingsFinderTest, CancelledSearchSaysNothing)
{
    SettingsFinder finder(setup());
    bool heard = false;
    QObject::connect(&finder, &SettingsFinder::found, [&heard] { heard = true; });
    QObject::connect(&finder, &SettingsFinder::failed, [&heard] { heard = true; });
    finder.find("you@slow.test");
    EXPECT_TRUE(finder.running());
    finder.cancel();
    EXPECT_FALSE(finder.running());
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 800)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(heard);
    // A new search after a cancelled one runs as usual.
    EXPECT_TRUE(findWith(finder, "you@host.test").servers);
}

TEST_F(SettingsFinderTest, ANewAddressReplacesTheSearchUnderWay)
{
    SettingsFinder finder(setup());
    finder.find("you@slow.test");
    const Outcome out = findWith(finder, "you@isp.test");
    ASSERT_TRUE(out.servers);
    EXPECT_EQ(out.servers->imapUrl, "imaps://imap.isp.test");
}

// Every source silent: the search gives up on its own, whether each look-up times out or the
// whole search does first. Last in this file: a silent DNS server keeps Qt's resolver threads
// busy for a while after.
struct SilentCase {
    int lookupMs;
    int overallMs;
};

TEST(SettingsFinderSilent, GivesUpWhenNothingAnswers)
{
    LocalHttpServer silentHttp(true);
    LocalDnsServer silentDns({}, true);
    if (!silentDns.running())
        GTEST_SKIP() << silentDns.why().toStdString();
    for (const SilentCase c : {SilentCase{300, 5000}, SilentCase{5000, 800}}) {
        FinderSetup s;
        s.providerHostBase = silentHttp.base() + "/{domain}";
        s.providerDomainBase = silentHttp.base() + "/{domain}";
        s.ispDatabaseBase = silentHttp.base();
        s.dnsServer = silentDns.address();
        s.lookupTimeoutMs = c.lookupMs;
        s.overallTimeoutMs = c.overallMs;
        SettingsFinder finder(s);
        const Outcome out = findWith(finder, "you@silent.test");
        ASSERT_TRUE(out.done);
        EXPECT_FALSE(out.servers);
        EXPECT_TRUE(out.failure.contains("took too long")) << out.failure.toStdString();
    }
}

}  // namespace
