// Accounts of the desktop that sign on with a token: a stand-in online accounts service on the
// private bus of each test (the real one has token accounts only with a real provider on the
// internet), a Dovecot of these tests' own that checks tokens at a local endpoint
// (desktop/token-stack.sh: IMAP 24143, SMTP 25525, good tokens "kestrin-token-alice" and
// "kestrin-token-bob"), and the game's own service, dialog and `kestrin --check-mail`.
#include "MailStack.h"

#include "mail/MailAccountService.h"
#include "mail/desktop/DesktopAccount.h"
#include "mail/ui/AccountSettings.h"
#include "mail/ui/CheckMail.h"
#include "mail/ui/PasswordSource.h"
#include "mail/ui/PlayerMailService.h"

#include <settings/SettingsStore.h>

#include <QCoreApplication>
#include <QTextStream>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

using namespace kestrin::mail;
using namespace kestrin::mail::test;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr const char* kGoodToken = "kestrin-token-alice";
constexpr const char* kImap = "127.0.0.1:24143";
constexpr const char* kSmtp = "127.0.0.1:25525";

std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

/// Other tests of this run read the tokens file at every sign-on: a new text goes in whole by a
/// rename, never through an emptied file.
void replaceFile(const fs::path& path, const std::string& text)
{
    const fs::path next = path.string() + ".next-" + uniqueToken();
    std::ofstream(next, std::ios::binary) << text;
    fs::rename(next, path);
}

int count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

class DesktopTokenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr)
            GTEST_SKIP() << "needs a private session bus: run through CTest";
        ASSERT_TRUE(fs::exists(fs::path(TOKEN_MAILSTACK) / "tls/cert.pem"))
            << "the token mail stack is not running (CTest fixture token_mailstack)";
        m_dir = fs::temp_directory_path() / ("kestrin-token-" + uniqueToken());
        fs::create_directories(m_dir / "config");
        fs::create_directories(m_dir / "service");
        ::setenv("HOME", m_dir.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (m_dir / "config").c_str(), 1);
        m_standIn = ::fork();
        if (m_standIn == 0) {
            ::execl("/usr/bin/python3", "python3", ONLINE_ACCOUNTS_STAND_IN, (m_dir / "service").c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        writeAccounts({});
        const auto end = std::chrono::steady_clock::now() + 20s;
        while (!fs::exists(m_dir / "service/ready") && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(20ms);
        ASSERT_TRUE(fs::exists(m_dir / "service/ready")) << "the stand-in online accounts service did not start";
    }
    void TearDown() override
    {
        if (m_standIn > 0) {
            ::kill(m_standIn, SIGTERM);
            ::waitpid(m_standIn, nullptr, 0);
        }
        if (!m_dir.empty())
            fs::remove_all(m_dir);
    }

    struct Account {
        std::string id;
        std::vector<std::string> tokens;
        std::string user = "alice";
    };
    /// The desktop's accounts from now on, over STARTTLS to the token stack.
    void writeAccounts(const std::vector<Account>& accounts)
    {
        std::ostringstream json;
        json << "[";
        for (std::size_t i = 0; i < accounts.size(); ++i) {
            json << (i ? "," : "") << R"({"id":")" << accounts[i].id << R"(","address":")" << accounts[i].user
                 << R"(@example.test","provider":"Test Provider","imap":")" << kImap << R"(","smtp":")" << kSmtp
                 << R"(","imapTls":true,"smtpTls":true,"tokens":[)";
            for (std::size_t t = 0; t < accounts[i].tokens.size(); ++t)
                json << (t ? "," : "") << '"' << accounts[i].tokens[t] << '"';
            json << "]}";
        }
        json << "]";
        std::ofstream(m_dir / "service/accounts.json") << json.str();
    }
    /// The settings of a player who took desktop account `id`.
    void chooseDesktopAccount(const std::string& id)
    {
        kestrin::settings::SettingsStore store;
        AccountSettings s;
        s.desktopAccount = id;
        s.caFile = std::string(TOKEN_MAILSTACK) + "/tls/cert.pem";
        s.timeoutSeconds = 10;
        saveAccountSettings(store.mailAccount(), s);
    }
    int tokenCalls(const std::string& id) const
    {
        return count(readAll(m_dir / "service/calls"), id + " GetAccessToken");
    }
    std::string storeBytes() const
    {
        std::string all;
        for (const auto& e : fs::recursive_directory_iterator(m_dir / "config"))
            if (e.is_regular_file())
                all += readAll(e.path());
        return all;
    }
    /// bob on the token stack, with his password.
    static MailAccount bob()
    {
        MailAccount a;
        a.address = a.userName = "bob@example.test";
        a.password = "bob-pw";
        a.imapUrl = std::string("imap://") + kImap;
        a.smtpUrl = std::string("smtp://") + kSmtp;
        a.caFile = std::string(TOKEN_MAILSTACK) + "/tls/cert.pem";
        a.startTlsOnLoopback = true;
        a.timeoutSeconds = 10;
        return a;
    }

    fs::path m_dir;
    pid_t m_standIn = -1;
};

/// Polls `find` until it gives something or 15 s have passed.
template <typename Find>
auto waitFor(const Find& find)
{
    const auto end = std::chrono::steady_clock::now() + 15s;
    auto found = find();
    while (found.empty() && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(200ms);
        found = find();
    }
    return found;
}

}  // namespace

// The game signs on with a token from the desktop, mails a move to bob, and finds bob's reply;
// nothing of the token reaches the settings store.
TEST_F(DesktopTokenTest, AMoveIsSentAndTheReplyFoundWithTheToken)
{
    writeAccounts({{"alice_token", {kGoodToken}}});
    chooseDesktopAccount("alice_token");
    kestrin::settings::SettingsStore store;
    PasswordSource passwords;
    passwords.setUseKeyring(false);
    PlayerMailService service(store.mailAccount(), passwords);
    ASSERT_NO_THROW(service.signOn());
    ASSERT_TRUE(service.signedOnAccount());
    EXPECT_EQ(service.signedOnAccount()->accessToken, kGoodToken);
    EXPECT_TRUE(service.signedOnAccount()->password.empty());

    const std::string start = uniqueToken();
    const fs::path game = fs::path(std::getenv("KESTRIN_TEST_DATA")) / "first_move.kgm";
    ASSERT_NO_THROW(service.sendGame("bob@example.test", "Kestrin' Game: " + start, "your move", game.string()));

    MailAccountService bobService(bob());
    bobService.signOn();
    const auto atBob = waitFor([&] { return bobService.findReplies(start); });
    ASSERT_EQ(atBob.size(), 1u) << "the move did not reach bob";
    bobService.sendGame("alice@example.test", "Re: Kestrin' Game: " + start, "your turn", game.string());

    const auto atAlice = waitFor([&] { return service.findReplies(start); });
    ASSERT_EQ(atAlice.size(), 1u) << "bob's reply was not found with the token";
    EXPECT_EQ(tokenCalls("alice_token"), 1);
    EXPECT_EQ(storeBytes().find(kGoodToken), std::string::npos) << "the token reached the settings store";
    EXPECT_NE(storeBytes().find("alice_token"), std::string::npos);
}

// A token the servers refuse is renewed once: an expired one gives way to a fresh one; one
// refused again ends the sign-on with a clear message that shows neither token.
TEST_F(DesktopTokenTest, ARefusedTokenIsRenewedOnce)
{
    const struct {
        const char* what;
        std::vector<std::string> tokens;
        bool signsOn;
    } cases[] = {
        {"expired, then fresh", {"expired-token-1", kGoodToken}, true},
        {"refused both times", {"revoked-token-1", "revoked-token-2", kGoodToken}, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string id = "alice_case" + std::to_string(++n);
        writeAccounts({{id, c.tokens}});
        chooseDesktopAccount(id);
        kestrin::settings::SettingsStore store;
        PasswordSource passwords;
        passwords.setUseKeyring(false);
        PlayerMailService service(store.mailAccount(), passwords);
        if (c.signsOn) {
            ASSERT_NO_THROW(service.signOn());
            EXPECT_EQ(service.signedOnAccount()->accessToken, kGoodToken);
        } else {
            try {
                service.signOn();
                ADD_FAILURE() << "signed on with a refused token";
            } catch (const MailError& e) {
                EXPECT_EQ(e.number(), kLoginFailed);
                const std::string text = e.description();
                EXPECT_NE(text.find("sign-in token of the desktop account was refused"), std::string::npos) << text;
                for (const auto& token : c.tokens)
                    EXPECT_EQ(text.find(token), std::string::npos) << text;
            }
            EXPECT_EQ(service.sessionId(), 0);
        }
        EXPECT_EQ(tokenCalls(id), 2) << "asked for a token other than once more";
    }
}

// `kestrin --check-mail` names the kind of account and says whether a token could be had,
// with the exit codes of a password account: 0 all well, 1 a server said no, 2 not usable.
TEST_F(DesktopTokenTest, CheckMailReportsTheDesktopAccount)
{
    const struct {
        const char* what;
        std::vector<std::string> tokens;
        int exitCode;
        const char* says;
    } cases[] = {
        {"good token", {kGoodToken}, 0, "Token: had from the desktop"},
        {"expired token", {"expired-token", kGoodToken}, 0, "a fresh one was had"},
        {"refused token", {"revoked-token"}, 1, "token of the desktop account was refused"},
        {"no token to be had", {}, 2, "Token: none could be had"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string id = "alice_check" + std::to_string(++n);
        writeAccounts({{id, c.tokens}});
        chooseDesktopAccount(id);
        QString out, err;
        QTextStream os(&out), es(&err);
        EXPECT_EQ(runCheckMail(os, es), c.exitCode) << out.toStdString() << err.toStdString();
        const std::string all = (out + err).toStdString();
        EXPECT_NE(all.find("desktop account " + id + " (Test Provider), signs on with a token"), std::string::npos)
            << all;
        EXPECT_NE(all.find(c.says), std::string::npos) << all;
        for (const auto& token : c.tokens)
            EXPECT_EQ(all.find(token), std::string::npos) << all;
    }
}

// A desktop account that is gone: the sign-on says so plainly and asks for no token.
TEST_F(DesktopTokenTest, AnAccountRemovedFromTheDesktopIsNamed)
{
    writeAccounts({});
    chooseDesktopAccount("gone_account");
    kestrin::settings::SettingsStore store;
    PasswordSource passwords;
    passwords.setUseKeyring(false);
    PlayerMailService service(store.mailAccount(), passwords);
    try {
        service.signOn();
        ADD_FAILURE() << "signed on without the account";
    } catch (const MailError& e) {
        EXPECT_EQ(e.number(), kBadAccount);
        EXPECT_NE(e.description().find("no mail account \"gone_account\""), std::string::npos) << e.description();
    }
}

// Both servers, over STARTTLS and over TLS from the start: a good token signs on to each (IMAP
// and SMTP with the mechanism each announces), a refused one is named on each, and neither
// error text shows it.
TEST(DesktopTokenServers, EachServerTakesOrRefusesTheToken)
{
    const std::string ca = std::string(TOKEN_MAILSTACK) + "/tls/cert.pem";
    ASSERT_TRUE(fs::exists(ca)) << "the token mail stack is not running (CTest fixture token_mailstack)";
    const struct {
        const char* what;
        const char* imapUrl;
        const char* smtpUrl;
        const char* token;
        bool ok;
    } cases[] = {
        {"STARTTLS, good", "imap://127.0.0.1:24143", "smtp://127.0.0.1:25525", kGoodToken, true},
        {"STARTTLS, refused", "imap://127.0.0.1:24143", "smtp://127.0.0.1:25525", "stale-token-42", false},
        {"TLS, good", "imaps://127.0.0.1:24993", "smtps://127.0.0.1:25465", kGoodToken, true},
        {"TLS, refused", "imaps://127.0.0.1:24993", "smtps://127.0.0.1:25465", "stale-token-43", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MailAccount a;
        a.address = a.userName = "alice@example.test";
        a.accessToken = c.token;
        a.imapUrl = c.imapUrl;
        a.smtpUrl = c.smtpUrl;
        a.caFile = ca;
        a.startTlsOnLoopback = true;
        a.timeoutSeconds = 10;
        const ServerCheck check = checkServers(a);
        EXPECT_EQ(check.imapOk, c.ok) << check.imap;
        EXPECT_EQ(check.smtpOk, c.ok) << check.smtp;
        for (const std::string& error : {check.imap, check.smtp}) {
            EXPECT_EQ(error.find(c.token), std::string::npos) << error;
            if (!c.ok) {
                EXPECT_NE(error.find("sign-in token of the desktop account was refused"), std::string::npos) << error;
            }
        }
    }
}

// A token that expires within the session: the inbox connection the server dropped is made
// afresh with a fresh token, once, and the scan goes on; the watch follows the new token.
// carol's own tokens and sessions, so that no other test's are touched.
TEST_F(DesktopTokenTest, ATokenExpiringWithinTheSessionIsRenewed)
{
    const fs::path tokens = fs::path(TOKEN_MAILSTACK) / "tokens";
    const std::string first = "kestrin-token-carol-1-" + uniqueToken();
    const std::string second = "kestrin-token-carol-2-" + uniqueToken();
    const std::string before = readAll(tokens);
    replaceFile(tokens, before + first + " carol@example.test\n" + second + " carol@example.test\n");
    writeAccounts({{"carol_token", {first, second}, "carol"}});
    chooseDesktopAccount("carol_token");
    kestrin::settings::SettingsStore store;
    PasswordSource passwords;
    passwords.setUseKeyring(false);
    PlayerMailService service(store.mailAccount(), passwords);
    ASSERT_NO_THROW(service.signOn());
    EXPECT_EQ(service.signedOnAccount()->accessToken, first);

    // The first token expires, and the server ends carol's sessions.
    {
        std::string text = readAll(tokens);
        text.erase(text.find(first), first.size() + std::string(" carol@example.test\n").size());
        replaceFile(tokens, text);
    }
    const std::string kick =
        "doveadm -c " + std::string(TOKEN_MAILSTACK) + "/dovecot/dovecot.conf kick carol@example.test >/dev/null";
    ASSERT_EQ(std::system(kick.c_str()), 0);

    EXPECT_NO_THROW(service.findReplies(uniqueToken()));
    EXPECT_EQ(tokenCalls("carol_token"), 2);
    EXPECT_EQ(service.signedOnAccount()->accessToken, second);
    replaceFile(tokens, before);
}
