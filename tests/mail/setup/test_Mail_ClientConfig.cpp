// The client configuration that providers publish, read into settings: good files, and hostile
// ones (huge, malformed, entities, plain connections to a remote host, odd ports, bad names).
#include "LocalServers.h"

#include "mail/setup/ClientConfig.h"

#include <gtest/gtest.h>

using namespace kestrin::mail::setup;
using kestrin::mail::test::clientConfig;

namespace {

const QString kAddress = QStringLiteral("you@example.com");

struct ConfigCase {
    const char* what;
    QByteArray xml;
    QString imapUrl;  ///< expected; both empty: a problem is expected
    QString smtpUrl;
    QString userName;
    const char* problemHas = "";
};

void PrintTo(const ConfigCase& c, std::ostream* os) { *os << c.what; }

class ClientConfigCases : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(ClientConfigCases, GivesTlsSettingsOrSaysWhy)
{
    const ConfigCase& c = GetParam();
    const ClientConfigResult r = parseClientConfig(c.xml, kAddress);
    if (c.imapUrl.isEmpty()) {
        EXPECT_FALSE(r.servers) << c.what;
        EXPECT_TRUE(r.problem.contains(QLatin1String(c.problemHas))) << c.what << ": " << r.problem.toStdString();
        return;
    }
    ASSERT_TRUE(r.servers) << c.what << ": " << r.problem.toStdString();
    EXPECT_EQ(r.servers->imapUrl, c.imapUrl) << c.what;
    EXPECT_EQ(r.servers->smtpUrl, c.smtpUrl) << c.what;
    EXPECT_EQ(r.servers->userName, c.userName) << c.what;
}

QByteArray wrap(const QByteArray& inner)
{
    return "<clientConfig version=\"1.1\"><emailProvider id=\"x\">" + inner + "</emailProvider></clientConfig>";
}

const QByteArray kImapSsl = "<incomingServer type=\"imap\"><hostname>imap.example.com</hostname><port>993</port>"
                            "<socketType>SSL</socketType><username>%EMAILADDRESS%</username></incomingServer>";
const QByteArray kSmtpSsl = "<outgoingServer type=\"smtp\"><hostname>smtp.example.com</hostname><port>465</port>"
                            "<socketType>SSL</socketType><username>%EMAILADDRESS%</username></outgoingServer>";

INSTANTIATE_TEST_SUITE_P(
    Configs, ClientConfigCases,
    ::testing::Values(
        ConfigCase{"implicit TLS", clientConfig("imap.example.com", 993, "SSL", "smtp.example.com", 465, "SSL"),
                   "imaps://imap.example.com", "smtps://smtp.example.com", "you@example.com"},
        ConfigCase{"STARTTLS maps to the plain schemes, which require TLS off this computer",
                   clientConfig("imap.example.com", 143, "STARTTLS", "smtp.example.com", 587, "STARTTLS"),
                   "imap://imap.example.com", "smtp://smtp.example.com:587", "you@example.com"},
        ConfigCase{"odd ports are kept",
                   clientConfig("Imap.Example.com", 10993, "SSL", "smtp.example.com", 2525, "STARTTLS"),
                   "imaps://imap.example.com:10993", "smtp://smtp.example.com:2525", "you@example.com"},
        ConfigCase{"local part as user name",
                   clientConfig("imap.example.com", 993, "SSL", "smtp.example.com", 465, "SSL", "%EMAILLOCALPART%"),
                   "imaps://imap.example.com", "smtps://smtp.example.com", "you"},
        ConfigCase{"domain in a user name",
                   clientConfig("imap.example.com", 993, "SSL", "smtp.example.com", 465, "SSL",
                                "%EMAILLOCALPART%+mail@%EMAILDOMAIN%"),
                   "imaps://imap.example.com", "smtps://smtp.example.com", "you+mail@example.com"},
        ConfigCase{"no user name: the address",
                   wrap("<incomingServer type=\"imap\"><hostname>imap.example.com</hostname><port>993</port>"
                        "<socketType>SSL</socketType></incomingServer>" +
                        kSmtpSsl),
                   "imaps://imap.example.com", "smtps://smtp.example.com", "you@example.com"},
        ConfigCase{"a plain server listed first is passed over for a TLS one",
                   wrap("<incomingServer type=\"imap\"><hostname>imap.example.com</hostname><port>143</port>"
                        "<socketType>plain</socketType></incomingServer>" +
                        kImapSsl + kSmtpSsl),
                   "imaps://imap.example.com", "smtps://smtp.example.com", "you@example.com"},
        ConfigCase{"POP3 is skipped",
                   wrap("<incomingServer type=\"pop3\"><hostname>pop.example.com</hostname><port>995</port>"
                        "<socketType>SSL</socketType></incomingServer>" +
                        kImapSsl + kSmtpSsl),
                   "imaps://imap.example.com", "smtps://smtp.example.com", "you@example.com"},
        ConfigCase{"plain on this computer is fine",
                   clientConfig("127.0.0.1", 1143, "plain", "localhost", 2525, "plain"), "imap://127.0.0.1:1143",
                   "smtp://localhost:2525", "you@example.com"},
        ConfigCase{"the standard entities are text",
                   clientConfig("imap.example.com", 993, "SSL", "smtp.example.com", 465, "SSL", "you&amp;me"),
                   "imaps://imap.example.com", "smtps://smtp.example.com", "you&me"},
        ConfigCase{"plain only for a remote host",
                   clientConfig("imap.example.com", 143, "plain", "smtp.example.com", 25, "plain"),
                   {},
                   {},
                   {},
                   "only unencrypted"},
        ConfigCase{"plain SMTP for a remote host",
                   clientConfig("imap.example.com", 993, "SSL", "smtp.example.com", 25, "plain"),
                   {},
                   {},
                   {},
                   "only unencrypted"},
        ConfigCase{"port zero",
                   clientConfig("imap.example.com", 0, "SSL", "smtp.example.com", 465, "SSL"),
                   {},
                   {},
                   {},
                   "not a port"},
        ConfigCase{"port past 65535",
                   clientConfig("imap.example.com", 993, "SSL", "smtp.example.com", 70000, "SSL"),
                   {},
                   {},
                   {},
                   "not a port"},
        ConfigCase{"port not a number",
                   wrap("<incomingServer type=\"imap\"><hostname>imap.example.com</hostname><port>99x</port>"
                        "<socketType>SSL</socketType></incomingServer>" +
                        kSmtpSsl),
                   {},
                   {},
                   {},
                   "not a port"},
        ConfigCase{"a host name that would change the URL",
                   clientConfig("evil.example/x@imap.example.com", 993, "SSL", "smtp.example.com", 465, "SSL"),
                   {},
                   {},
                   {},
                   "not a host name"},
        ConfigCase{"a host name with a space",
                   clientConfig("imap.example.com 1", 993, "SSL", "smtp.example.com", 465, "SSL"),
                   {},
                   {},
                   {},
                   "not a host name"},
        ConfigCase{"a label longer than DNS allows",
                   clientConfig("imap." + QString(64, 'a') + ".com", 993, "SSL", "smtp.example.com", 465, "SSL"),
                   {},
                   {},
                   {},
                   "not a host name"},
        ConfigCase{"an empty label",
                   clientConfig("imap..example.com", 993, "SSL", "smtp.example.com", 465, "SSL"),
                   {},
                   {},
                   {},
                   "not a host name"},
        ConfigCase{"an IPv6 address", clientConfig("[::1]", 1993, "SSL", "[2001:db8::1]", 465, "SSL"),
                   "imaps://[::1]:1993", "smtps://[2001:db8::1]", "you@example.com"},
        ConfigCase{"unknown socket type",
                   clientConfig("imap.example.com", 993, "TLS1.0", "smtp.example.com", 465, "SSL"),
                   {},
                   {},
                   {},
                   "unknown kind"},
        ConfigCase{"no outgoing server", wrap(kImapSsl), {}, {}, {}, "no SMTP"},
        ConfigCase{"no incoming server", wrap(kSmtpSsl), {}, {}, {}, "no IMAP"},
        ConfigCase{"empty", QByteArray(), {}, {}, {}, "cannot be read"},
        ConfigCase{"cut short",
                   clientConfig("imap.example.com", 993, "SSL", "smtp.example.com", 465, "SSL").left(150),
                   {},
                   {},
                   {},
                   "cannot be read"},
        ConfigCase{
            "a web page, not a configuration", "<html><body>Welcome</body></html>", {}, {}, {}, "cannot be read"},
        ConfigCase{"an element inside a field",
                   wrap(kSmtpSsl + "<incomingServer type=\"imap\"><hostname>a<b/>"
                                   "</hostname></incomingServer>"),
                   {},
                   {},
                   {},
                   "cannot be read"},
        ConfigCase{"entity expansion",
                   "<?xml version=\"1.0\"?><!DOCTYPE clientConfig [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
                   "\"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>" +
                       wrap(kImapSsl + kSmtpSsl).replace("%EMAILADDRESS%", "&b;"),
                   {},
                   {},
                   {},
                   "cannot be read"},
        ConfigCase{"an external entity",
                   "<?xml version=\"1.0\"?><!DOCTYPE clientConfig [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>" +
                       wrap(kImapSsl + kSmtpSsl).replace("%EMAILADDRESS%", "&x;"),
                   {},
                   {},
                   {},
                   "cannot be read"},
        ConfigCase{"an undeclared entity",
                   wrap(kImapSsl + kSmtpSsl).replace("%EMAILADDRESS%", "&x;"),
                   {},
                   {},
                   {},
                   "cannot be read"},
        ConfigCase{"larger than any configuration",
                   wrap(kImapSsl + kSmtpSsl + "<!--" + QByteArray(kMaxConfigBytes, 'x') + "-->"),
                   {},
                   {},
                   {},
                   "too large"}),
    [](const auto& p) { return "case" + std::to_string(p.index); });

TEST(ClientConfig, AnAddressWithoutDomainHasNothingToFill)
{
    const auto xml = clientConfig("imap.example.com", 993, "SSL", "smtp.example.com", 465, "SSL");
    for (const char* address : {"", "you", "you@", "@example.com", "you@example", "you@exa mple.com", "you@-x.com"})
        EXPECT_FALSE(parseClientConfig(xml, QString::fromLatin1(address)).servers) << address;
}

struct HelpCase {
    const char* what;
    QByteArray extra;
    QStringList authentication;
    QString helpUrl;
    QString instructions;
    bool needsMore;
    bool tokenOnly;
};

void PrintTo(const HelpCase& c, std::ostream* os) { *os << c.what; }

class ClientConfigHelp : public ::testing::TestWithParam<HelpCase> {};

TEST_P(ClientConfigHelp, SaysWhatTheProviderWantsBeyondAPassword)
{
    const HelpCase& c = GetParam();
    QByteArray xml =
        clientConfig("imap.example.com", 993, "SSL", "smtp.example.com", 465, "SSL", "%EMAILADDRESS%", c.extra);
    if (!c.authentication.isEmpty())
        xml.replace("<authentication>password-cleartext</authentication>",
                    "<authentication>" + c.authentication.join("</authentication><authentication>").toUtf8() +
                        "</authentication>");
    const ClientConfigResult r = parseClientConfig(xml, kAddress);
    ASSERT_TRUE(r.servers) << c.what;
    EXPECT_EQ(r.servers->helpUrl, c.helpUrl) << c.what;
    EXPECT_EQ(r.servers->instructions, c.instructions) << c.what;
    EXPECT_EQ(r.servers->needsMoreThanPassword(), c.needsMore) << c.what;
    EXPECT_EQ(r.servers->tokenOnly(), c.tokenOnly) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Help, ClientConfigHelp,
    ::testing::Values(
        HelpCase{"a password is enough", {}, {}, {}, {}, false, false},
        HelpCase{"OAuth 2 beside a password", {}, {"OAuth2", "password-cleartext"}, {}, {}, true, false},
        HelpCase{"OAuth 2 only", {}, {"OAuth2"}, {}, {}, true, true},
        HelpCase{"a documentation page",
                 "<documentation url=\"https://help.example.com/mail\"><descr lang=\"en\">Setup</descr>"
                 "</documentation>",
                 {},
                 "https://help.example.com/mail",
                 {},
                 false,
                 false},
        HelpCase{"a documentation page over plain HTTP is not offered",
                 "<documentation url=\"http://help.example.com/mail\"/>",
                 {},
                 {},
                 {},
                 false,
                 false},
        HelpCase{"a script is not a page", "<documentation url=\"javascript:alert(1)\"/>", {}, {}, {}, false, false},
        HelpCase{"the page that switches mail access on, with its instruction",
                 "<documentation url=\"https://help.example.com/\"/><enable "
                 "visiturl=\"https://mail.example.com/settings/imap\"><instruction>Turn IMAP on, then make an app "
                 "password.</instruction></enable>",
                 {},
                 "https://mail.example.com/settings/imap",
                 "Turn IMAP on, then make an app password.",
                 true,
                 false}),
    [](const auto& p) { return "case" + std::to_string(p.index); });

struct HostCase {
    const char* host;
    const char* domain;
};

TEST(ClientConfig, MailHostsBelongToTheDomainTheyAreRegisteredUnder)
{
    const HostCase cases[] = {{"aspmx.l.google.com", "google.com"},
                              {"aspmx.l.google.com.", "google.com"},
                              {"mx1.mail.example.co.uk", "example.co.uk"},
                              {"mx.example.com.au", "example.com.au"},
                              {"mx.example.de", "example.de"},
                              {"example.org", "example.org"}};
    for (const HostCase& c : cases)
        EXPECT_EQ(registrableDomain(QString::fromLatin1(c.host)), QString::fromLatin1(c.domain)) << c.host;
}

}  // namespace
