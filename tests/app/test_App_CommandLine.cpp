// kestrin started from a shell: the answers that need no window, and the mail check against
// the loopback mail servers that the test command starts.

#include <hivekeep/Registry.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// An exitCode of -1 means the program did not end normally: it failed to start, crashed or ran out
// of time.
struct ProgramRun {
    int exitCode = -1;
    QString out;
    QString err;
};

/// Runs kestrin with no display at all, a home and settings store of its own and no
/// desktop keyring, so only what the test sets up is seen.
ProgramRun kestrin(const QStringList& args, const QString& home = {})
{
    // Starts from the caller's environment, so variables not named below still reach the program.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DBUS_SESSION_BUS_ADDRESS"})
        env.remove(QString::fromLatin1(name));
    // Without a home argument the caller's own HOME stays in force; the help and version test runs
    // that way.
    if (!home.isEmpty()) {
        env.insert(QStringLiteral("HOME"), home);
        // Set explicitly because an inherited XDG_CONFIG_HOME would take precedence over HOME. It
        // is the same directory configureAlice() writes to.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    }
    QProcess p;
    p.setProcessEnvironment(env);
    // A read from standard input meets end of file at once instead of waiting for someone to type.
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(QStringLiteral(KESTRIN_BINARY), args);
    ProgramRun r;
    // Also false when the program could not be started. The second wait lets a killed process end
    // before p is destroyed, and r goes back with -1 and no output.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    // After a crash exitCode() means nothing, so -1 is reported instead.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

TEST(CommandLine, HelpAndVersionNeedNoWindow)
{
    const ProgramRun help = kestrin({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains(QStringLiteral("Usage: kestrin"))) << help.out.toStdString();
    EXPECT_TRUE(help.out.contains(QStringLiteral("--check-mail")));

    const ProgramRun version = kestrin({QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out.trimmed().toStdString(), "Kestrin' 1.5");
}

// Gives each test a fresh temporary home, which is removed afterwards. A test that needs the mail
// servers calls configureAlice() and writeNetrc() before it runs the program, since the account
// settings hold no password.
class CheckMail : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        // Empty when the variable is unset; the tests that need the servers then skip themselves.
        m_stack = QString::fromLocal8Bit(qgetenv("KESTRIN_MAILSTACK_DIR"));
    }

    /// Alice's account over implicit TLS with the test certificate, written as the account
    /// dialog writes it, into this test's own store.
    void configureAlice()
    {
        // The settings are written by this process, not by the program under test, so its own
        // variable is redirected for a moment and then put back for later tests.
        const QByteArray before = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", (m_home.path() + QStringLiteral("/.config")).toLocal8Bit());
        {
            // The inner block destroys r before the variable is restored, so whatever it does on
            // destruction still sees the test's directory.
            hivekeep::Registry r;
            const auto root = hivekeep::RootKeys::HKEY_CURRENT_USER;
            const std::string key = "SOFTWARE\\Ambrel\\Kestrin'\\Mail";
            r.SaveSetting(root, key, "Address", std::string("alice@example.test"), hivekeep::REG_SZ);
            r.SaveSetting(root, key, "IMAPURL", std::string("imaps://127.0.0.1:1993"), hivekeep::REG_SZ);
            r.SaveSetting(root, key, "SMTPURL", std::string("smtps://127.0.0.1:2465"), hivekeep::REG_SZ);
            r.SaveSetting(root, key, "UserName", std::string("alice@example.test"), hivekeep::REG_SZ);
            r.SaveSetting(root, key, "CAFile", (m_stack + QStringLiteral("/tls/cert.pem")).toStdString(),
                          hivekeep::REG_SZ);
        }
        // A variable that was unset is removed again, not left behind as an empty one.
        if (before.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", before);
    }

    void writeNetrc(const char* password)
    {
        QFile netrc(m_home.path() + QStringLiteral("/.netrc"));
        ASSERT_TRUE(netrc.open(QIODevice::WriteOnly));
        // The machine and login match the host in both server URLs and the UserName from
        // configureAlice(), so one entry serves IMAP and SMTP.
        netrc.write(QByteArray("machine 127.0.0.1 login alice@example.test password ") + password + "\n");
        // The file holds a password, so only its owner may read or write it.
        netrc.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }

    QTemporaryDir m_home;
    QString m_stack;
};

TEST_F(CheckMail, SaysWhatIsMissingWhenMailIsNotSetUp)
{
    const ProgramRun r = kestrin({QStringLiteral("--check-mail")}, m_home.path());
    // Exit code 2 stands for missing settings, apart from the 1 expected when a sign-on fails.
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Mail is not set up"))) << r.err.toStdString();
}

TEST_F(CheckMail, SignsOnToBothServers)
{
    if (m_stack.isEmpty())
        GTEST_SKIP() << "KESTRIN_MAILSTACK_DIR is not set: run through scripts/test.sh";
    configureAlice();
    writeNetrc("alice-pw");
    const ProgramRun r = kestrin({QStringLiteral("--check-mail")}, m_home.path());
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("IMAP imaps://127.0.0.1:1993: OK"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("SMTP smtps://127.0.0.1:2465: OK"))) << r.out.toStdString();
}

TEST_F(CheckMail, WrongPasswordFailsClearlyWithoutShowingIt)
{
    if (m_stack.isEmpty())
        GTEST_SKIP() << "KESTRIN_MAILSTACK_DIR is not set: run through scripts/test.sh";
    configureAlice();
    writeNetrc("not-alices-secret");
    const ProgramRun r = kestrin({QStringLiteral("--check-mail")}, m_home.path());
    EXPECT_EQ(r.exitCode, 1) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("FAILED"))) << r.out.toStdString();
    // Both streams are joined so that the password is caught in either one. It differs from the
    // other texts used here, so a match can only come from the netrc file.
    EXPECT_FALSE((r.out + r.err).contains(QStringLiteral("not-alices-secret")));
}

}  // namespace
