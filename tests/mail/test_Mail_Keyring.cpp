// The desktop keyring through QtKeychain and libsecret, against a stand-in Secret Service on a
// private session bus whose prompts answer late: the answer is heard whenever it comes, no job
// dies under its pending call, and the account dialog waits for it in sight.
#include "RunEvents.h"
#include "MailStack.h"

#include "mail/ui/AccountSettings.h"
#include "mail/ui/Keyring.h"
#include "mail/ui/MailAccountDialog.h"
#include "mail/ui/PasswordSource.h"

#include <settings/SettingsStore.h>

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>
#include <unistd.h>

using namespace kestrin::mail;
using namespace kestrin::mail::test;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

/// Longer than the keyring was ever waited for before (5 s), as a player answering the
/// keyring's own password prompt takes.
constexpr auto kLate = 7s;

std::string readText(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

using kestrin::testing::runEventsUntil;

/// A private session bus (no service activation, so no real keyring can start on it) with
/// the stand-in keyring on it, for the whole test program: libsecret keeps its connection
/// and its session with the keyring for the life of the process.
class KeyringTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        char pattern[] = "/tmp/kestrin-keyring.XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        s_dir = pattern;
        std::ofstream(s_dir / "bus.conf")
            << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>session</type><listen>unix:dir="
            << s_dir.string()
            << "</listen><auth>EXTERNAL</auth>"
               "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
               "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
               "</busconfig>\n";
        const std::string command =
            "dbus-daemon --fork --print-address=1 --print-pid=1 --config-file=" + (s_dir / "bus.conf").string();
        FILE* out = ::popen(command.c_str(), "r");
        ASSERT_NE(out, nullptr);
        char line[512] = {};
        std::string address, pid;
        if (std::fgets(line, sizeof line, out))
            address = line;
        if (std::fgets(line, sizeof line, out))
            pid = line;
        ::pclose(out);
        while (!address.empty() && address.back() == '\n')
            address.pop_back();
        ASSERT_FALSE(address.empty()) << "dbus-daemon did not start";
        s_busPid = std::stoi(pid);
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
        // QtKeychain picks libsecret (the Secret Service) outside KDE.
        for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "KDE_SESSION_VERSION"})
            ::unsetenv(name);

        s_standIn = ::fork();
        if (s_standIn == 0) {
            ::execl("/usr/bin/python3", "python3", KEYRING_STAND_IN, s_dir.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        cleanUpAfterExit();
        const auto end = std::chrono::steady_clock::now() + 20s;
        while (!fs::exists(s_dir / "ready") && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(20ms);
        ASSERT_TRUE(fs::exists(s_dir / "ready")) << "the stand-in keyring did not start";
    }
    /// The bus outlives the test program: GIO ends a program whose session bus goes away
    /// (SIGTERM). A watcher takes the bus, the stand-in and their folder away after it.
    static void cleanUpAfterExit()
    {
        const std::string self = std::to_string(::getpid());
        const std::string bus = std::to_string(s_busPid);
        const std::string standIn = std::to_string(s_standIn);
        if (::fork() == 0) {
            ::setsid();
            ::execl("/bin/sh", "sh", "-c",
                    "while kill -0 \"$0\" 2>/dev/null; do sleep 0.2; done; kill \"$1\" \"$2\"; rm -rf \"$3\"",
                    self.c_str(), bus.c_str(), standIn.c_str(), s_dir.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    void SetUp() override
    {
        ASSERT_TRUE(fs::exists(s_dir / "ready"));
        setDelay(0s);
        m_home = s_dir / ("home-" + uniqueToken());
        fs::create_directories(m_home / "config");
        ::setenv("HOME", m_home.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (m_home / "config").c_str(), 1);
    }
    void TearDown() override { fs::remove_all(m_home); }

    /// How long the keyring's prompts take to answer from now on (0: it asks nothing).
    static void setDelay(std::chrono::seconds delay) { std::ofstream(s_dir / "delay") << delay.count(); }
    static std::string stored() { return readText(s_dir / "stored"); }
    /// How many prompts the keyring has shown so far.
    static int prompts()
    {
        const std::string calls = readText(s_dir / "calls");
        int count = 0;
        for (auto at = calls.find("Prompt.Prompt"); at != std::string::npos; at = calls.find("Prompt.Prompt", at + 1))
            ++count;
        return count;
    }
    /// Whether the stand-in (and so the keyring's answer) is still to come: it is waited for.
    static bool standInAlive() { return s_standIn > 0 && ::kill(s_standIn, 0) == 0; }
    /// Stores a password at once, for a read to find.
    static void seed(const std::string& user, const std::string& password)
    {
        setDelay(0s);
        const auto call = KeyringCall::store(user, password);
        ASSERT_TRUE(runEventsUntil([&] { return call->answer().has_value(); }, 10s));
        ASSERT_TRUE(call->answer()->ok) << call->answer()->why;
    }

    static fs::path s_dir;
    static pid_t s_busPid;
    static pid_t s_standIn;
    fs::path m_home;
};

fs::path KeyringTest::s_dir;
pid_t KeyringTest::s_busPid = -1;
pid_t KeyringTest::s_standIn = -1;

QPushButton* okButton(MailAccountDialog& dialog)
{
    return dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
}

void fillAccount(MailAccountDialog& dialog, const std::string& user, const std::string& password)
{
    dialog.findChild<QLineEdit*>("mailAddress")->setText("bob@example.test");
    dialog.findChild<QLineEdit*>("imapUrl")->setText("imaps://127.0.0.1:1993");
    dialog.findChild<QLineEdit*>("smtpUrl")->setText("smtps://127.0.0.1:2465");
    dialog.findChild<QLineEdit*>("userName")->setText(QString::fromStdString(user));
    dialog.findChild<QLineEdit*>("password")->setText(QString::fromStdString(password));
}

// OK with a typed password while the keyring first asks for its own password: the dialog stays
// and says it waits, with OK and Test waiting too; the late answer closes it. A dialog closed
// while it waits (Cancel) leaves the keyring to finish: its answer then harms nothing.
TEST_F(KeyringTest, TheAccountDialogWaitsInSightForALateStore)
{
    const struct {
        const char* what;
        bool closeWhileWaiting;
    } cases[] = {
        {"kept open", false},
        {"closed while waiting", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string user = "store-" + uniqueToken();
        const std::string password = "pw-" + uniqueToken();
        setDelay(kLate);
        const int promptsBefore = prompts();
        kestrin::settings::SettingsStore store;
        PasswordSource passwords;
        auto dialog = std::make_unique<MailAccountDialog>(store.mailAccount(), passwords);
        fillAccount(*dialog, user, password);
        dialog->show();
        const auto started = std::chrono::steady_clock::now();
        dialog->accept();

        EXPECT_EQ(dialog->waiting(), MailAccountDialog::Waiting::KeyringStore);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_FALSE(okButton(*dialog)->isEnabled());
        EXPECT_FALSE(dialog->findChild<QPushButton*>("testButton")->isEnabled());
        EXPECT_NE(dialog->testResult().indexOf("Waiting for the desktop keyring"), -1)
            << dialog->testResult().toStdString();
        // Kept for this run at once, whatever the keyring does.
        EXPECT_EQ(passwords.password(user, "127.0.0.1", "127.0.0.1").value_or(""), password);

        if (c.closeWhileWaiting) {
            runEventsUntil([] { return false; }, 1s);
            dialog->reject();
            dialog.reset();
            const std::string line = "user=" + user;
            EXPECT_TRUE(runEventsUntil([&] { return stored().find(line) != std::string::npos; }, kLate + 10s));
            runEventsUntil([] { return false; }, 1s);  // the answer reaches the keyring thread
        } else {
            EXPECT_TRUE(runEventsUntil([&] { return dialog->result() == QDialog::Accepted; }, kLate + 10s));
            EXPECT_GE(std::chrono::steady_clock::now() - started, kLate - 1s) << "answered before the prompt did";
            EXPECT_EQ(dialog->waiting(), MailAccountDialog::Waiting::Nothing);
            EXPECT_TRUE(okButton(*dialog)->isEnabled());
        }
        EXPECT_NE(stored().find("user=" + user), std::string::npos);
        EXPECT_NE(stored().find("-> " + password), std::string::npos);
        EXPECT_EQ(prompts(), promptsBefore + 1) << "the keyring asked once";
        EXPECT_TRUE(standInAlive());
    }
}

// A keyring that asks to be unlocked before it gives a password: one who cannot wait (the
// sign-on) goes on without it after a moment, and uses it once it has come; the dialog's Test
// waits for it in sight and signs on with what it gave.
TEST_F(KeyringTest, ALateReadIsUsedOnceItComes)
{
    const std::string user = "read-" + uniqueToken();
    seed(user, "from-keyring");
    std::ofstream(m_home / ".netrc") << "machine imap.example.com login " << user << " password from-netrc\n";
    fs::permissions(m_home / ".netrc", fs::perms::owner_read | fs::perms::owner_write);
    setDelay(kLate);
    const int promptsBefore = prompts();

    PasswordSource passwords;
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(passwords.password(user, "imap.example.com", "smtp.example.com").value_or(""), "from-netrc");
    EXPECT_EQ(passwords.lastSource(), "~/.netrc");
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 4s) << "the caller waited for the keyring's prompt";
    // Asked again before the keyring has answered (the next scan's sign-on): no wait at all.
    const auto askedAgain = std::chrono::steady_clock::now();
    EXPECT_EQ(passwords.password(user, "imap.example.com", "smtp.example.com").value_or(""), "from-netrc");
    EXPECT_LT(std::chrono::steady_clock::now() - askedAgain, 1500ms) << "the caller waited again";

    const auto read = passwords.keyringRead(user);
    EXPECT_FALSE(read->answer().has_value());
    ASSERT_TRUE(runEventsUntil([&] { return read->answer().has_value(); }, kLate + 10s));
    EXPECT_TRUE(read->answer()->ok) << read->answer()->why;
    EXPECT_EQ(passwords.password(user, "imap.example.com", "smtp.example.com").value_or(""), "from-keyring");
    EXPECT_EQ(passwords.lastSource(), "keyring");
    EXPECT_EQ(prompts(), promptsBefore + 1) << "the keyring asked once";
}

TEST_F(KeyringTest, TheAccountDialogTestWaitsForALateRead)
{
    REQUIRE_MAILSTACK();
    const std::string user = "bob@example.test";
    seed(user, "bob-pw");
    setDelay(kLate);

    kestrin::settings::SettingsStore store;
    AccountSettings account;
    account.address = user;
    account.imapUrl = "imaps://127.0.0.1:1993";
    account.smtpUrl = "smtps://127.0.0.1:2465";
    account.userName = user;
    account.caFile = mailStackDir() + "/tls/cert.pem";  // trusts the loopback servers' certificate
    account.timeoutSeconds = 10;
    saveAccountSettings(store.mailAccount(), account);
    PasswordSource passwords;
    MailAccountDialog dialog(store.mailAccount(), passwords);
    fillAccount(dialog, user, "");
    dialog.show();
    dialog.test();
    EXPECT_EQ(dialog.waiting(), MailAccountDialog::Waiting::KeyringRead);
    EXPECT_FALSE(okButton(dialog)->isEnabled());
    EXPECT_NE(dialog.testResult().indexOf("Waiting for the desktop keyring"), -1);

    ASSERT_TRUE(runEventsUntil([&] { return dialog.testResult().contains("(SMTP)"); }, kLate + 40s))
        << dialog.testResult().toStdString();
    EXPECT_EQ(dialog.waiting(), MailAccountDialog::Waiting::Nothing);
    EXPECT_TRUE(dialog.testResult().contains("(IMAP): signed on")) << dialog.testResult().toStdString();
    EXPECT_TRUE(dialog.testResult().contains("(SMTP): signed on")) << dialog.testResult().toStdString();
    EXPECT_TRUE(okButton(dialog)->isEnabled());
}

}  // namespace
