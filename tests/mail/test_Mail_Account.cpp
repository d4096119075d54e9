// The player's account: settings store, password sources, the "Mail account" dialog, the
// game's service built on them, and `kestrin --check-mail`.
#include "MailStack.h"

#include "mail/ui/AccountSettings.h"
#include "mail/ui/CheckMail.h"
#include "mail/ui/DesktopAccountPicker.h"
#include "mail/ui/MailAccountDialog.h"
#include "mail/ui/PasswordSource.h"
#include "mail/ui/PlayerMailService.h"
#include "mail/ui/SignedOnWatch.h"

#include <settings/SettingsStore.h>

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextStream>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace kestrin::mail;
using namespace kestrin::mail::test;
namespace fs = std::filesystem;

namespace {

/// A home and a settings store of the test's own; no desktop keyring.
class AccountTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("kestrin-account-" + uniqueToken());
        fs::create_directories(m_dir / "config");
        setenv("HOME", m_dir.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_dir / "config").c_str(), 1);
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    void TearDown() override { fs::remove_all(m_dir); }

    void writeNetrc(const std::string& text)
    {
        std::ofstream(m_dir / ".netrc") << text;
        fs::permissions(m_dir / ".netrc", fs::perms::owner_read | fs::perms::owner_write);
    }
    /// bob's account over implicit TLS, trusting the test certificate.
    AccountSettings bob()
    {
        AccountSettings s;
        s.address = "bob@example.test";
        s.imapUrl = "imaps://127.0.0.1:1993";
        s.smtpUrl = "smtps://127.0.0.1:2465";
        s.userName = "bob@example.test";
        s.caFile = mailStackDir() + "/tls/cert.pem";
        s.timeoutSeconds = 10;
        return s;
    }
    std::string storeBytes()
    {
        std::string all;
        for (const auto& e : fs::recursive_directory_iterator(m_dir / "config"))
            if (e.is_regular_file()) {
                std::ifstream in(e.path(), std::ios::binary);
                all += std::string(std::istreambuf_iterator<char>(in), {});
            }
        return all;
    }

    fs::path m_dir;
};

int checkMail(std::string& out, std::string& err)
{
    QString o, e;
    QTextStream os(&o), es(&e);
    const int rc = runCheckMail(os, es);
    out = o.toStdString();
    err = e.toStdString();
    return rc;
}

}  // namespace

TEST(MailPassword, Netrc)
{
    const std::string netrc = "machine imap.example.com login bob password b0b\n"
                              "default password fallback\n"
                              "machine smtp.example.com\n  login carol\n  password c4rol\n"
                              "macdef init\nmachine imap.example.com password hidden-in-macro\n\n"
                              "machine shared.example.com password nologin\n";
    struct Case {
        const char* host;
        const char* user;
        const char* password;  // nullptr: none
    } cases[] = {
        {"imap.example.com", "bob", "b0b"},
        {"imap.example.com", "eve", "fallback"},  // login differs: the default entry
        {"smtp.example.com", "carol", "c4rol"},
        {"shared.example.com", "anyone", "nologin"},
        {"elsewhere.example.com", "bob", "fallback"},
    };
    for (const auto& c : cases) {
        const auto got = PasswordSource::fromNetrc(netrc, c.host, c.user);
        EXPECT_EQ(got.value_or("<none>"), c.password ? c.password : "<none>") << c.host << " " << c.user;
    }
    EXPECT_FALSE(PasswordSource::fromNetrc("machine a login b password c\n", "x", "b"));

    // Quoted words, as curl reads them.
    struct Quoted {
        const char* netrc;
        const char* password;
    } quoted[] = {
        {"machine h login bob password \"pa ss\"\n", "pa ss"},
        {"machine h login bob password \"a\\\"b\"\n", "a\"b"},
        {"machine h login bob password \"back\\\\slash\"\n", "back\\slash"},
        {"machine h login bob password \"tab\\there\"\n", "tab\there"},
        {"machine \"h\" login \"bob\" password \"#not-a-comment\"\n", "#not-a-comment"},
        {"# machine h login bob password commented\nmachine h login bob password real\n", "real"},
        {"machine h login bob password \"machine\" machine other password x\n", "machine"},
    };
    for (const auto& q : quoted)
        EXPECT_EQ(PasswordSource::fromNetrc(q.netrc, "h", "bob").value_or("<none>"), q.password) << q.netrc;
    EXPECT_FALSE(PasswordSource::fromNetrc("machine h login bob password \"open\n", "h", "bob"));
}

TEST_F(AccountTest, PasswordFromNetrcElseAskedOnceAndKeptInMemory)
{
    int asked = 0;
    PasswordSource source([&](const std::string&, const std::string&) {
        ++asked;
        return std::optional<std::string>("typed-pw");
    });
    source.setUseKeyring(false);
    writeNetrc("machine imap.example.com login bob password from-netrc\n");
    EXPECT_EQ(source.password("bob", "imap.example.com", "smtp.example.com").value_or(""), "from-netrc");
    EXPECT_EQ(source.lastSource(), "~/.netrc");
    EXPECT_EQ(asked, 0);

    fs::remove(m_dir / ".netrc");
    EXPECT_EQ(source.password("bob", "imap.example.com", "smtp.example.com").value_or(""), "typed-pw");
    EXPECT_EQ(source.password("bob", "imap.example.com", "smtp.example.com").value_or(""), "typed-pw");
    EXPECT_EQ(asked, 1) << "asked once per run";
    source.forget("bob");  // the servers refused it
    source.password("bob", "imap.example.com", "smtp.example.com");
    EXPECT_EQ(asked, 2);
}

// What the dialog keeps: every field in the store, the password nowhere in it.
TEST_F(AccountTest, DialogSavesTheAccountButNeverThePassword)
{
    PasswordSource passwords;
    passwords.setUseKeyring(false);
    {
        kestrin::settings::SettingsStore store;
        MailAccountDialog dialog(store.mailAccount(), passwords);
        dialog.findChild<QLineEdit*>("mailAddress")->setText("bob@example.test");
        dialog.findChild<QLineEdit*>("imapUrl")->setText("imaps://imap.example.com");
        dialog.findChild<QLineEdit*>("smtpUrl")->setText("smtp://smtp.example.com:587");
        dialog.findChild<QLineEdit*>("userName")->setText("bob");
        dialog.findChild<QLineEdit*>("password")->setText("S3cret-Pass");
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    kestrin::settings::SettingsStore store;
    const AccountSettings s = loadAccountSettings(store.mailAccount());
    EXPECT_EQ(s.address, "bob@example.test");
    EXPECT_EQ(s.imapUrl, "imaps://imap.example.com");
    EXPECT_EQ(s.smtpUrl, "smtp://smtp.example.com:587");
    EXPECT_EQ(s.userName, "bob");
    EXPECT_EQ(storeBytes().find("S3cret-Pass"), std::string::npos);
    EXPECT_EQ(passwords.password("bob", "imap.example.com", "smtp.example.com").value_or(""), "S3cret-Pass");

    // Unusable input is refused in words, and nothing is stored.
    MailAccountDialog dialog(store.mailAccount(), passwords);
    dialog.findChild<QLineEdit*>("imapUrl")->setText("imaps://bob:S3cret-Pass@imap.example.com");
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.testResult().isEmpty());
    EXPECT_EQ(loadAccountSettings(store.mailAccount()).imapUrl, "imaps://imap.example.com");
    EXPECT_EQ(storeBytes().find("S3cret-Pass"), std::string::npos);
}

// Without the desktop's online accounts (here: no session bus at all) the dialog simply has no
// list of them, and says nothing about it.
TEST_F(AccountTest, DialogWithoutDesktopAccountsShowsNoList)
{
    kestrin::settings::SettingsStore store;
    PasswordSource passwords;
    passwords.setUseKeyring(false);
    MailAccountDialog dialog(store.mailAccount(), passwords);
    dialog.show();
    auto* picker = dialog.findChild<DesktopAccountPicker*>();
    ASSERT_NE(picker, nullptr);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!picker->answered() && std::chrono::steady_clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(picker->answered());
    EXPECT_FALSE(picker->isVisible());
    EXPECT_TRUE(dialog.testResult().isEmpty());
    EXPECT_TRUE(loadAccountSettings(store.mailAccount()).desktopAccount.empty());
}

// A long answer of the servers (a long word among them) wraps under the fields: every field
// keeps the height its text needs and stays inside the dialog, and the dialog inside the screen.
TEST_F(AccountTest, DialogKeepsItsFieldsWholeUnderALongResult)
{
    kestrin::settings::SettingsStore store;
    PasswordSource passwords;
    passwords.setUseKeyring(false);
    MailAccountDialog dialog(store.mailAccount(), passwords);
    dialog.show();
    QString longResult;
    for (int i = 0; i < 40; ++i)
        longResult += QStringLiteral("Incoming mail (IMAP): the server answered imaps://imap.a-very-long-host-name."
                                     "example.test:993/INBOX;UIDVALIDITY=%1 and closed the connection. ")
                          .arg(i);
    dialog.findChild<QLabel*>("testResult")->setText(longResult);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    const QRect screen = dialog.screen()->availableGeometry();
    EXPECT_LE(dialog.frameGeometry().height(), screen.height());
    for (auto* field : dialog.findChildren<QLineEdit*>()) {
        if (!field->isVisible())
            continue;
        EXPECT_GE(field->height(), field->sizeHint().height()) << field->objectName().toStdString();
        EXPECT_TRUE(dialog.rect().contains(QRect(field->mapTo(&dialog, QPoint()), field->size())))
            << field->objectName().toStdString();
    }
}

TEST_F(AccountTest, DialogTestSaysWhatWorked)
{
    REQUIRE_MAILSTACK();
    kestrin::settings::SettingsStore store;
    saveAccountSettings(store.mailAccount(), bob());  // brings the CA file for the test certificate
    PasswordSource passwords;
    passwords.setUseKeyring(false);
    struct Case {
        const char* what;
        const char* password;
        std::string smtpUrl;
        bool imapOk, smtpOk;
    } cases[] = {
        {"right password", "bob-pw", "smtps://127.0.0.1:2465", true, true},
        {"wrong password", "Wr0ng-pw", "smtps://127.0.0.1:2465", false, false},
        {"SMTP server stopped", "bob-pw", "smtp://127.0.0.1:9", true, false},
    };
    for (const auto& c : cases) {
        MailAccountDialog dialog(store.mailAccount(), passwords);
        dialog.findChild<QLineEdit*>("password")->setText(c.password);
        dialog.findChild<QLineEdit*>("smtpUrl")->setText(QString::fromStdString(c.smtpUrl));
        dialog.test();
        // The check runs off the UI thread; the dialog waits for it in sight.
        EXPECT_EQ(dialog.waiting(), MailAccountDialog::Waiting::Servers) << c.what;
        EXPECT_FALSE(dialog.findChild<QPushButton*>("testButton")->isEnabled()) << c.what;
        for (int i = 0; i < 3000 && dialog.waiting() != MailAccountDialog::Waiting::Nothing; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        const std::string text = dialog.testResult().toStdString();
        EXPECT_EQ(text.find("(IMAP): signed on") != std::string::npos, c.imapOk) << c.what << ":\n" << text;
        EXPECT_EQ(text.find("(SMTP): signed on") != std::string::npos, c.smtpOk) << c.what << ":\n" << text;
        EXPECT_EQ(text.find(c.password), std::string::npos) << c.what;
    }
}

TEST_F(AccountTest, GameServiceSignsOnWithTheStoredAccount)
{
    REQUIRE_MAILSTACK();
    kestrin::settings::SettingsStore store;
    PasswordSource passwords;
    passwords.setUseKeyring(false);
    PlayerMailService service(store.mailAccount(), passwords);
    try {
        service.signOn();
        ADD_FAILURE() << "signed on without an account";
    } catch (const MailError& e) {
        EXPECT_EQ(e.number(), kBadAccount);
    }
    saveAccountSettings(store.mailAccount(), bob());
    // Quoted as curl allows: the servers take it only when it is read as curl reads it.
    writeNetrc("machine 127.0.0.1\n  login \"bob@example.test\"\n  password \"bob-pw\"\n");
    service.signOn();
    EXPECT_NE(service.sessionId(), 0);
    EXPECT_TRUE(service.findReplies(uniqueToken()).empty());
    service.signOff();
    EXPECT_EQ(service.sessionId(), 0);
}

// The push of new mail connects with what the service signed on with: nothing before a
// sign-on, and mail delivered afterwards is announced.
TEST_F(AccountTest, InboxWatchFollowsTheSignedOnAccount)
{
    REQUIRE_MAILSTACK();
    kestrin::settings::SettingsStore store;
    PasswordSource passwords;
    passwords.setUseKeyring(false);
    PlayerMailService service(store.mailAccount(), passwords);
    std::atomic<int> announced{0};
    SignedOnWatch watch(service, [&] { ++announced; });
    watch.start();
    EXPECT_FALSE(watch.running()) << "nothing signed on, nothing to watch";

    saveAccountSettings(store.mailAccount(), bob());
    writeNetrc("machine 127.0.0.1 login bob@example.test password bob-pw\n");
    service.signOn();
    ASSERT_TRUE(service.signedOnAccount().has_value());
    watch.start();
    EXPECT_TRUE(watch.running());
    const auto eventually = [](const auto& done) {
        for (int i = 0; i < 400 && !done(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return done();
    };
    ASSERT_TRUE(eventually([&] { return watch.idling(); }));

    const std::string token = uniqueToken();
    const fs::path file = m_dir / "game.kgm";
    std::ofstream(file, std::ios::binary) << std::string(13824, '\0');
    service.sendGame("bob@example.test", "Kestrin' Game: " + token, "watched", file.string());
    EXPECT_TRUE(eventually([&] { return announced.load() > 0; }));
    watch.stop();
    EXPECT_TRUE(eventually([&] { return !watch.running(); }));

    for (const Reply& r : service.findReplies(token)) {
        service.fetchGameFile(r);
        service.deleteReply(r);
    }
    service.signOff();
}

TEST_F(AccountTest, CheckMail)
{
    REQUIRE_MAILSTACK();
    std::string out, err;
    EXPECT_EQ(checkMail(out, err), 2) << "not set up";
    EXPECT_NE(err.find("not set up"), std::string::npos) << err;

    kestrin::settings::SettingsStore store;
    saveAccountSettings(store.mailAccount(), bob());
    // An account without any password source (no keyring, no ~/.netrc, no terminal) is not
    // set up either.
    EXPECT_EQ(checkMail(out, err), 2) << out << err;
    EXPECT_NE(err.find("not set up"), std::string::npos) << err;

    writeNetrc("machine 127.0.0.1 login bob@example.test password bob-pw\n");
    EXPECT_EQ(checkMail(out, err), 0) << out << err;
    EXPECT_NE(out.find("IMAP imaps://127.0.0.1:1993: OK"), std::string::npos) << out;
    EXPECT_NE(out.find("messages in the inbox"), std::string::npos) << out;
    EXPECT_NE(out.find("SMTP smtps://127.0.0.1:2465: OK"), std::string::npos) << out;
    EXPECT_EQ((out + err).find("bob-pw"), std::string::npos);

    writeNetrc("machine 127.0.0.1 login bob@example.test password Wr0ng-Secret\n");
    EXPECT_EQ(checkMail(out, err), 1);
    EXPECT_NE(out.find("FAILED"), std::string::npos) << out;
    EXPECT_NE(out.find("refused"), std::string::npos) << out;
    EXPECT_EQ((out + err).find("Wr0ng-Secret"), std::string::npos) << out << err;
}
