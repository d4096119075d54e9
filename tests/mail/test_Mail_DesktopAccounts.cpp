// Accounts the desktop already has, from the real GNOME Online Accounts daemon on a private
// session bus (with its keyring, in a home of the test's own): a password account of its
// "IMAP and SMTP" kind pointing at the loopback mail servers is listed by the account dialog,
// taken with a click, and the game signs on with it and mails a move.
#include "RunEvents.h"
#include "MailStack.h"

#include "mail/MailAccountService.h"
#include "mail/desktop/DesktopAccount.h"
#include "mail/ui/AccountSettings.h"
#include "mail/ui/DesktopAccountPicker.h"
#include "mail/ui/MailAccountDialog.h"
#include "mail/ui/PasswordSource.h"
#include "mail/ui/PlayerMailService.h"

#include <settings/SettingsStore.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

using namespace kestrin::mail;
using namespace kestrin::mail::test;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

using kestrin::testing::runEventsUntil;

std::string run(const std::string& command)
{
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, p))
            out += buffer;
        ::pclose(p);
    }
    return out;
}

bool nameOnBus(const char* name)
{
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(QString::fromLatin1(name));
}

uint ownerPid(const char* name)
{
    return QDBusConnection::sessionBus().interface()->servicePid(QString::fromLatin1(name)).value();
}

/// The keyring and the online accounts daemon, started for the whole test program in a fresh
/// home; bob's password account is added through the daemon's own AddAccount.
class DesktopAccountsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (mailStackDir().empty() || !QDBusConnection::sessionBus().isConnected())
            return;  // each test skips
        char pattern[] = "/tmp/kestrin-goa.XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        s_dir = pattern;
        for (const char* sub : {"config", "data", "cache", "runtime"})
            fs::create_directories(s_dir / sub);
        fs::permissions(s_dir / "runtime", fs::perms::owner_all);
        ::setenv("HOME", s_dir.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (s_dir / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (s_dir / "data").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (s_dir / "cache").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (s_dir / "runtime").c_str(), 1);
        ::unsetenv("GNOME_KEYRING_CONTROL");

        // An unlocked login keyring that never asks: where the daemon keeps the passwords.
        run("printf pw | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1");
        ASSERT_TRUE(runEventsUntil([] { return nameOnBus("org.freedesktop.secrets"); }, 20s)) << "no keyring";
        s_keyring = ownerPid("org.freedesktop.secrets");

        s_daemon = ::fork();
        if (s_daemon == 0) {
            const std::string log = (s_dir / "goa-daemon.log").string();
            std::freopen(log.c_str(), "w", stdout);
            std::freopen(log.c_str(), "a", stderr);
            ::execl("/usr/libexec/goa-daemon", "goa-daemon", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ASSERT_TRUE(runEventsUntil([] { return nameOnBus(kOnlineAccountsService); }, 20s))
            << "goa-daemon did not start";

        const std::string stack = "127.0.0.1";
        const std::string added =
            run("gdbus call --session -d org.gnome.OnlineAccounts -o /org/gnome/OnlineAccounts/Manager "
                "-m org.gnome.OnlineAccounts.Manager.AddAccount imap_smtp bob@example.test bob@example.test "
                "\"{'imap-password': <'bob-pw'>, 'smtp-password': <'bob-pw'>}\" "
                "\"{'Enabled': 'true', 'EmailAddress': 'bob@example.test', 'Name': 'Bob', "
                "'ImapHost': '127.0.0.1:1993', 'ImapUserName': 'bob@example.test', 'ImapUseSsl': 'true', "
                "'ImapUseTls': 'false', 'ImapAcceptSslErrors': 'true', 'SmtpHost': '127.0.0.1:2465', "
                "'SmtpUseAuth': 'true', 'SmtpUserName': 'bob@example.test', 'SmtpAuthLogin': 'false', "
                "'SmtpAuthPlain': 'true', 'SmtpUseSsl': 'true', 'SmtpUseTls': 'false', "
                "'SmtpAcceptSslErrors': 'true'}\" 2>&1");
        const auto at = added.find("/org/gnome/OnlineAccounts/Accounts/");
        ASSERT_NE(at, std::string::npos) << added;
        s_accountId = added.substr(at + 35, added.find('\'', at) - at - 35);
    }
    static void TearDownTestSuite()
    {
        // The bus ends with the test program and these with it; they are stopped first all the same.
        for (const pid_t pid : {s_daemon, static_cast<pid_t>(s_keyring)})
            if (pid > 0)
                ::kill(pid, SIGTERM);
        if (s_daemon > 0)
            ::waitpid(s_daemon, nullptr, 0);
        // The keyring is no child of ours: it removes its own files as it ends, so its end is
        // awaited, and what it still removes under our feet is no fault.
        const auto end = std::chrono::steady_clock::now() + 5s;
        while (s_keyring > 0 && ::kill(static_cast<pid_t>(s_keyring), 0) == 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(20ms);
        for (int attempt = 0; !s_dir.empty() && attempt < 5; ++attempt) {
            std::error_code error;
            fs::remove_all(s_dir, error);
            if (!error)
                break;
            std::this_thread::sleep_for(100ms);
        }
    }
    void SetUp() override
    {
        REQUIRE_MAILSTACK();
        if (!QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "needs a private session bus: run through CTest";
        ASSERT_FALSE(s_accountId.empty()) << "no desktop account was set up";
        // A settings store of this test's own, beside the daemon's files.
        m_config = s_dir / ("settings-" + uniqueToken());
        fs::create_directories(m_config);
        ::setenv("XDG_CONFIG_HOME", m_config.c_str(), 1);
    }
    void TearDown() override
    {
        ::setenv("XDG_CONFIG_HOME", (s_dir / "config").c_str(), 1);
        fs::remove_all(m_config);
    }
    std::string storeBytes() const
    {
        std::string all;
        for (const auto& e : fs::recursive_directory_iterator(m_config))
            if (e.is_regular_file()) {
                std::ifstream in(e.path(), std::ios::binary);
                all += std::string(std::istreambuf_iterator<char>(in), {});
            }
        return all;
    }

    static fs::path s_dir;
    static pid_t s_daemon;
    static uint s_keyring;
    static std::string s_accountId;
    fs::path m_config;
};

fs::path DesktopAccountsTest::s_dir;
pid_t DesktopAccountsTest::s_daemon = -1;
uint DesktopAccountsTest::s_keyring = 0;
std::string DesktopAccountsTest::s_accountId;

void click(QListWidget* list, QListWidgetItem* item)
{
    const QPoint at = list->visualItemRect(item).center();
    for (const auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, list->viewport()->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &event);
    }
}

}  // namespace

// The dialog lists the desktop's account (address and provider) under its heading; a click
// takes it, Test signs on to both servers with what the desktop gives, and OK keeps only its
// id. The game then signs on with it and mails a move that reaches alice.
TEST_F(DesktopAccountsTest, TheDialogTakesTheDesktopAccountAndTheGameMailsWithIt)
{
    kestrin::settings::SettingsStore store;
    {
        AccountSettings trust;
        trust.caFile = mailStackDir() + "/tls/cert.pem";  // the stack's own certificate
        trust.timeoutSeconds = 10;
        saveAccountSettings(store.mailAccount(), trust);
    }
    PasswordSource passwords;
    passwords.setUseKeyring(false);
    MailAccountDialog dialog(store.mailAccount(), passwords);
    dialog.show();
    auto* picker = dialog.findChild<DesktopAccountPicker*>();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(runEventsUntil([&] { return picker->answered(); }, 20s)) << "the desktop's list never came";
    EXPECT_TRUE(picker->isVisible());
    EXPECT_EQ(picker->title(), QStringLiteral("Use an account of this computer"));
    auto* list = picker->findChild<QListWidget*>(QStringLiteral("desktopAccountList"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("bob@example.test (IMAP and SMTP)"));

    click(list, list->item(0));
    EXPECT_EQ(picker->chosenId(), s_accountId);
    EXPECT_EQ(dialog.findChild<QLineEdit*>("mailAddress")->text(), QStringLiteral("bob@example.test"));
    EXPECT_EQ(dialog.findChild<QLineEdit*>("imapUrl")->text(), QStringLiteral("imaps://127.0.0.1:1993"));
    EXPECT_EQ(dialog.findChild<QLineEdit*>("smtpUrl")->text(), QStringLiteral("smtps://127.0.0.1:2465"));
    EXPECT_EQ(dialog.findChild<QLineEdit*>("userName")->text(), QStringLiteral("bob@example.test"));

    dialog.test();
    ASSERT_TRUE(runEventsUntil([&] { return dialog.waiting() == MailAccountDialog::Waiting::Nothing; }, 30s));
    EXPECT_TRUE(dialog.testResult().contains(QStringLiteral("Incoming mail (IMAP): signed on")))
        << dialog.testResult().toStdString();
    EXPECT_TRUE(dialog.testResult().contains(QStringLiteral("Outgoing mail (SMTP): signed on")))
        << dialog.testResult().toStdString();

    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(loadAccountSettings(store.mailAccount()).desktopAccount, s_accountId);
    EXPECT_EQ(storeBytes().find("bob-pw"), std::string::npos) << "the desktop's password reached the store";

    PlayerMailService service(store.mailAccount(), passwords);
    ASSERT_NO_THROW(service.signOn());
    EXPECT_EQ(service.signedOnAccount()->password, "bob-pw");
    const std::string start = uniqueToken();
    const fs::path game = fs::path(std::getenv("KESTRIN_TEST_DATA")) / "first_move.kgm";
    ASSERT_NO_THROW(service.sendGame("alice@example.test", "Kestrin' Game: " + start, "your move", game.string()));

    MailAccountService alice(account("alice", Tls::Implicit));
    alice.signOn();
    std::vector<Reply> found;
    const auto end = std::chrono::steady_clock::now() + 15s;
    while ((found = alice.findReplies(start)).empty() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(200ms);
    ASSERT_EQ(found.size(), 1u) << "the move did not reach alice";
    const std::string file = alice.fetchGameFile(found[0]);
    alice.deleteReply(found[0]);
    std::ifstream sent(game, std::ios::binary), got(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(got), {}),
              std::string(std::istreambuf_iterator<char>(sent), {}));
}

// Editing a field after taking the desktop's account goes back to the account typed in.
TEST_F(DesktopAccountsTest, EditingAFieldLeavesTheDesktopAccount)
{
    kestrin::settings::SettingsStore store;
    PasswordSource passwords;
    passwords.setUseKeyring(false);
    MailAccountDialog dialog(store.mailAccount(), passwords);
    auto* picker = dialog.findChild<DesktopAccountPicker*>();
    ASSERT_TRUE(runEventsUntil([&] { return picker->answered(); }, 20s));
    auto* list = picker->findChild<QListWidget*>(QStringLiteral("desktopAccountList"));
    ASSERT_EQ(list->count(), 1);
    dialog.show();
    click(list, list->item(0));
    ASSERT_EQ(picker->chosenId(), s_accountId);
    QLineEdit* user = dialog.findChild<QLineEdit*>("userName");
    user->setFocus();
    user->end(false);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(user, &key);
    EXPECT_EQ(user->text(), QStringLiteral("bob@example.testx"));
    EXPECT_TRUE(picker->chosenId().empty());
    dialog.reject();
}
