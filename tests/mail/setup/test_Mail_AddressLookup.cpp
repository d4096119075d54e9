// The account dialog's look-up from the address, on the offscreen platform: published settings
// served on loopback that point at the loopback mail servers, typed in as the player would.
#include "RunEvents.h"
#include "../MailStack.h"
#include "LocalServers.h"

#include "mail/ui/AccountSettings.h"
#include "mail/ui/AddressLookup.h"
#include "mail/ui/MailAccountDialog.h"
#include "mail/ui/PasswordSource.h"

#include <settings/SettingsStore.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace kestrin::mail;
using namespace kestrin::mail::test;

namespace {

// LocalHttpServer answers from this thread's event loop, so tests wait here instead of sleeping. A
// condition that is never true lets the whole time pass, for checks that nothing happens late.
bool waitFor(const std::function<bool()>& done, int ms = 15000)
{
    return kestrin::testing::runEventsUntil(done, std::chrono::milliseconds(ms));
}

/// A settings store of the test's own, an HTTP server with the providers' published settings
/// and a DNS server that knows none of the domains.
class AddressLookupTest : public ::testing::Test {
protected:
    // The servers are shared by the tests of a suite, as starting the DNS process is slow compared
    // with a look-up. Each domain stands for one kind of provider; a domain not listed here gets a
    // 404 and has no DNS records.
    static void SetUpTestSuite()
    {
        s_http = new LocalHttpServer;
        const auto provider = [](const char* domain, const QByteArray& body, int delayMs = 0) {
            // For example.test the path is /host/example.test/mail/config-v1.1.xml, under the
            // providerHostBase that setupFor() hands to the finder.
            s_http->serve(QStringLiteral("/host/%1/mail/config-v1.1.xml").arg(QLatin1String(domain)),
                          LocalHttpServer::Answer{200, body, delayMs, {}});
        };
        const QByteArray help = "<documentation url=\"https://help.example.test/app-passwords\"/>";
        provider("example.test", clientConfig("127.0.0.1", 1993, "SSL", "127.0.0.1", 2465, "SSL"));
        // Like the big providers: OAuth 2 first, a password (an app password) still taken.
        provider("help.test",
                 clientConfig("127.0.0.1", 1993, "SSL", "127.0.0.1", 2465, "SSL", "%EMAILADDRESS%", help)
                     .replace("<authentication>password-cleartext",
                              "<authentication>OAuth2</authentication><authentication>password-cleartext"));
        // The replacement changes both the IMAP and the SMTP entry, so no password sign-on is left
        // for this provider.
        provider("token.test",
                 clientConfig("imap.token.test", 993, "SSL", "smtp.token.test", 465, "SSL", "%EMAILADDRESS%", help)
                     .replace("password-cleartext", "OAuth2"));
        provider("plain.test", clientConfig("imap.plain.test", 143, "plain", "smtp.plain.test", 25, "plain"));
        // Answers after 2.5 seconds: late enough for a test to cancel or edit the address first,
        // yet within the 4 seconds that setupFor() allows overall.
        provider("slow.test", clientConfig("imap.slow.test", 993, "SSL", "smtp.slow.test", 465, "SSL"), 2500);
        s_dns = new LocalDnsServer(QJsonArray{});
    }
    static void TearDownTestSuite()
    {
        delete s_dns;
        delete s_http;
    }

    void SetUp() override
    {
        // A skip here also skips the test body, so without root or python3-dnslib these tests are
        // skipped rather than failed.
        if (!s_dns->running())
            GTEST_SKIP() << s_dns->why().toStdString();
        ASSERT_TRUE(m_home.isValid());
        // Each test gets a fresh home and configuration directory, and no session bus address,
        // from here on.
        qputenv("HOME", m_home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", m_home.filePath("config").toUtf8());
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        m_passwords.setUseKeyring(false);
        // The test certificate of the loopback servers, as a player's CA file.
        AccountSettings trusted;
        trusted.caFile = mailStackDir() + "/tls/cert.pem";
        trusted.timeoutSeconds = 10;
        // Saved before the dialog is built from the same store. The server fields stay empty here,
        // which the first test relies on when it checks that nothing was saved.
        saveAccountSettings(m_store.mailAccount(), trusted);
        m_dialog = std::make_unique<MailAccountDialog>(m_store.mailAccount(), m_passwords);
        // Set before anything is typed, so that the look-ups ask the loopback servers and not
        // public ones.
        m_dialog->addressLookup()->setFinderSetup(setupFor(*s_http, *s_dns));
        m_dialog->show();
    }

    // Only the /host base has answers; the other two get a 404 from the same server. Static and
    // given its servers, so that a test can also build a setup around silent ones.
    static setup::FinderSetup setupFor(const LocalHttpServer& http, const LocalDnsServer& dns)
    {
        setup::FinderSetup s;
        s.providerHostBase = http.base() + "/host/{domain}";
        s.providerDomainBase = http.base() + "/domain/{domain}";
        s.ispDatabaseBase = http.base() + "/ispdb";
        s.dnsServer = dns.address();
        s.lookupTimeoutMs = 1000;
        s.overallTimeoutMs = 4000;
        return s;
    }

    QLineEdit* field(const char* name) { return m_dialog->findChild<QLineEdit*>(name); }
    QString status() { return m_dialog->addressLookup()->status(); }
    /// Types an address and waits for the look-up to end.
    void typeAddress(const QString& address)
    {
        QTest::keyClicks(field("mailAddress"), address);
        // The look-up starts after a pause in the typing, so running() can still be false right
        // after the last key. Waiting for a status text first keeps the second wait from ending
        // before the look-up has begun.
        EXPECT_TRUE(waitFor([this] { return status().contains("Found") || !status().isEmpty(); }));
        EXPECT_TRUE(waitFor([this] { return !m_dialog->addressLookup()->running(); }));
    }
    void pressTest()
    {
        m_dialog->findChild<QPushButton*>("testButton")->click();
        waitForTest();
    }
    // Returns at once if no test is under way. The limit is long because a test signs on to two
    // servers, each of which may use up the 10-second timeout from SetUp().
    void waitForTest()
    {
        EXPECT_TRUE(waitFor([this] { return m_dialog->waiting() == MailAccountDialog::Waiting::Nothing; }, 60000));
    }

    QTemporaryDir m_home;
    kestrin::settings::SettingsStore m_store;
    PasswordSource m_passwords;
    // Declared after the store and the password source it is built from, so it is destroyed before
    // them.
    std::unique_ptr<MailAccountDialog> m_dialog;
    static inline LocalHttpServer* s_http = nullptr;
    static inline LocalDnsServer* s_dns = nullptr;
};

TEST_F(AddressLookupTest, FoundSettingsPassTheTestBeforeTheyAreSaved)
{
    REQUIRE_MAILSTACK();
    typeAddress("bob@example.test");
    EXPECT_TRUE(status().startsWith("Found in the provider's published settings.")) << status().toStdString();
    EXPECT_EQ(field("imapUrl")->text(), "imaps://127.0.0.1:1993");
    EXPECT_EQ(field("smtpUrl")->text(), "smtps://127.0.0.1:2465");
    // The served configuration says %EMAILADDRESS%, which the look-up must replace with the whole
    // address typed.
    EXPECT_EQ(field("userName")->text(), "bob@example.test");

    // Not checked yet: OK keeps the dialog open and saves nothing.
    m_dialog->accept();
    EXPECT_NE(m_dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(m_dialog->testResult().contains("not been checked yet")) << m_dialog->testResult().toStdString();
    // Still the empty value from SetUp(): the refused OK must not have written the found servers.
    EXPECT_EQ(loadAccountSettings(m_store.mailAccount()).imapUrl, "");

    QTest::keyClicks(field("password"), "bob-pw");
    // A passed test is what lets the same accept() call go through below.
    pressTest();
    EXPECT_TRUE(m_dialog->testResult().contains("(IMAP): signed on")) << m_dialog->testResult().toStdString();
    EXPECT_TRUE(m_dialog->testResult().contains("(SMTP): signed on")) << m_dialog->testResult().toStdString();
    m_dialog->accept();
    EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
    const AccountSettings saved = loadAccountSettings(m_store.mailAccount());
    EXPECT_EQ(saved.address, "bob@example.test");
    EXPECT_EQ(saved.imapUrl, "imaps://127.0.0.1:1993");
    EXPECT_EQ(saved.smtpUrl, "smtps://127.0.0.1:2465");
}

TEST_F(AddressLookupTest, APasswordTypedFirstIsTestedAtOnce)
{
    REQUIRE_MAILSTACK();
    // The password goes in before the address, so the test of the found servers must start without
    // a press of the button; waitForTest() only waits for it.
    QTest::keyClicks(field("password"), "bob-pw");
    typeAddress("bob@example.test");
    waitForTest();
    EXPECT_TRUE(m_dialog->testResult().contains("(IMAP): signed on")) << m_dialog->testResult().toStdString();
    EXPECT_FALSE(m_dialog->addressLookup()->unchecked());
}

TEST_F(AddressLookupTest, FieldsEditedByHandStayAsTyped)
{
    // Two of the three fields are edited before the look-up. It must fill only the SMTP server,
    // although the configuration found has values for all three.
    QTest::keyClicks(field("imapUrl"), "imaps://mine.example.com");
    QTest::keyClicks(field("userName"), "me");
    typeAddress("bob@example.test");
    EXPECT_TRUE(status().startsWith("Found")) << status().toStdString();
    EXPECT_EQ(field("imapUrl")->text(), "imaps://mine.example.com");
    EXPECT_EQ(field("userName")->text(), "me");
    EXPECT_EQ(field("smtpUrl")->text(), "smtps://127.0.0.1:2465");
}

TEST_F(AddressLookupTest, ServersTypedByHandAreNotLookedUp)
{
    QTest::keyClicks(field("imapUrl"), "imaps://imap.mine.example");
    QTest::keyClicks(field("smtpUrl"), "smtps://smtp.mine.example");
    QTest::keyClicks(field("mailAddress"), "bob@example.test");
    // Return starts a look-up without the typing pause, so the checks below can follow at once:
    // with both servers typed by hand, none may be running.
    QTest::keyClick(field("mailAddress"), Qt::Key_Return);
    EXPECT_FALSE(m_dialog->addressLookup()->running());
    EXPECT_EQ(status(), "");
    EXPECT_FALSE(m_dialog->addressLookup()->unchecked());
}

// One address that cannot be set up, and a part of the status text it must lead to.
struct BadInput {
    const char* address;
    const char* says;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BadInput; a failed case then shows its address instead of raw bytes.
void PrintTo(const BadInput& c, std::ostream* os) { *os << '"' << c.address << '"'; }

// A suite of its own for GoogleTest, so SetUpTestSuite() runs again and gives it fresh servers.
class AddressLookupBadInput : public AddressLookupTest, public ::testing::WithParamInterface<BadInput> {};

TEST_P(AddressLookupBadInput, SaysWhatIsWrong)
{
    const BadInput& c = GetParam();
    QTest::keyClicks(field("mailAddress"), c.address);
    QTest::keyClick(field("mailAddress"), Qt::Key_Return);  // leaving the field looks up at once
    // The malformed addresses need no server, but nothing.test and plain.test need a real look-up,
    // hence the wait.
    EXPECT_TRUE(waitFor([this, &c] { return status().contains(c.says); }))
        << c.address << ": " << status().toStdString();
    // Holds for plain.test too: its settings are found, but unencrypted servers must not be filled
    // in.
    EXPECT_EQ(field("imapUrl")->text(), "") << c.address;
    EXPECT_EQ(field("smtpUrl")->text(), "") << c.address;
}

// The first three addresses are malformed, nothing.test is served by nobody, and plain.test offers
// no encryption. The cases are named by number, case0 to case4, because test names may not contain
// characters such as @ or a dot.
INSTANTIATE_TEST_SUITE_P(Table, AddressLookupBadInput,
                         ::testing::Values(BadInput{"bob", "has no domain"}, BadInput{"bob@", "has no domain"},
                                           BadInput{"bob@exa mple.test", "not a domain name"},
                                           BadInput{"bob@nothing.test", "No mail settings were found for nothing.test"},
                                           BadInput{"bob@plain.test", "only unencrypted connections"}),
                         [](const auto& p) { return "case" + std::to_string(p.index); });

TEST_F(AddressLookupTest, LookUpsThatTimeOutSaySo)
{
    LocalHttpServer silentHttp(true);
    LocalDnsServer silentDns({}, true);
    ASSERT_TRUE(silentDns.running()) << silentDns.why().toStdString();
    // Replaces the setup from SetUp() before the address is typed. Both servers take requests and
    // never answer, so only the finder's own time limits can end this look-up.
    m_dialog->addressLookup()->setFinderSetup(setupFor(silentHttp, silentDns));
    QTest::keyClicks(field("mailAddress"), "bob@silent.test");
    QTest::keyClick(field("mailAddress"), Qt::Key_Return);
    // The dialog stays usable while it looks.
    EXPECT_TRUE(m_dialog->addressLookup()->running());
    EXPECT_TRUE(m_dialog->findChild<QPushButton*>("addressLookupCancel")->isVisible());
    EXPECT_TRUE(field("imapUrl")->isEnabled());
    // The default wait of 15 seconds leaves ample room beyond the overall limit of 4 seconds.
    EXPECT_TRUE(waitFor([this] { return status().contains("took too long"); })) << status().toStdString();
    EXPECT_FALSE(m_dialog->findChild<QPushButton*>("addressLookupCancel")->isVisible());
}

TEST_F(AddressLookupTest, CancelStopsTheLookUp)
{
    QTest::keyClicks(field("mailAddress"), "bob@slow.test");
    QTest::keyClick(field("mailAddress"), Qt::Key_Return);
    ASSERT_TRUE(m_dialog->addressLookup()->running());
    m_dialog->findChild<QPushButton*>("addressLookupCancel")->click();
    EXPECT_FALSE(m_dialog->addressLookup()->running());
    EXPECT_TRUE(status().startsWith("Stopped looking")) << status().toStdString();
    // Three seconds outlast the 2.5-second delay, so an answer that was not dropped would have
    // filled the fields by now.
    waitFor([] { return false; }, 3000);  // past the slow provider's answer
    EXPECT_EQ(field("imapUrl")->text(), "");
    EXPECT_TRUE(status().startsWith("Stopped looking")) << status().toStdString();
}

TEST_F(AddressLookupTest, AnAddressChangedMidwayDropsTheOldLookUp)
{
    QTest::keyClicks(field("mailAddress"), "bob@slow.test");
    QTest::keyClick(field("mailAddress"), Qt::Key_Return);
    ASSERT_TRUE(m_dialog->addressLookup()->running());
    QTest::keyClick(field("mailAddress"), Qt::Key_Backspace);
    EXPECT_FALSE(m_dialog->addressLookup()->running());
    waitFor([] { return false; }, 3000);  // past the slow provider's answer, and the typing pause
    EXPECT_EQ(field("imapUrl")->text(), "");
}

TEST_F(AddressLookupTest, ATokenOnlyProviderIsExplainedWithItsHelpPage)
{
    typeAddress("bob@token.test");
    EXPECT_TRUE(status().contains("OAuth 2")) << status().toStdString();
    EXPECT_TRUE(status().contains("app password")) << status().toStdString();
    EXPECT_TRUE(m_dialog->findChild<QPushButton*>("providerHelp")->isVisible());
    // Comes from the documentation element that SetUpTestSuite() adds to this provider's
    // configuration.
    EXPECT_EQ(m_dialog->addressLookup()->helpUrl(), "https://help.example.test/app-passwords");
}

TEST_F(AddressLookupTest, ARefusedPasswordBringsTheProvidersAdvice)
{
    REQUIRE_MAILSTACK();
    typeAddress("bob@help.test");
    // This provider lists OAuth 2 before the password, so the status gives a hint but the servers
    // are still filled in.
    EXPECT_TRUE(status().contains("may want an app password")) << status().toStdString();
    // The loopback servers know bob by his full address.
    field("userName")->setText("bob@example.test");
    QTest::keyClicks(field("password"), "Wr0ng-pw");
    waitForTest();  // a password typed before the look-up ended is tested at once; else press Test
    if (!m_dialog->testResult().contains("failed"))
        pressTest();
    EXPECT_TRUE(status().contains("refused the password")) << status().toStdString();
    EXPECT_TRUE(status().contains("help page")) << status().toStdString();
    EXPECT_TRUE(m_dialog->findChild<QPushButton*>("providerHelp")->isVisible());
    // A failed test does not count as a check, so OK must still keep the dialog open.
    m_dialog->accept();
    EXPECT_NE(m_dialog->result(), QDialog::Accepted);
}

}  // namespace
