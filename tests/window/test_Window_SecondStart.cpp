// A second start of the real program while one runs: it hands its file over the session bus
// (org.freedesktop.Application), or without a bus over the socket in the runtime folder, and
// ends; the running program (a real window here, on a private bus) loads the file as start-up
// would. Another settings folder is another program.
#include "DesktopFixture.h"
#include "PrivateBus.h"

#include "window/app/ProgramRequests.h"

#include <instance/SingleInstance.h>

#include <hivekeep/Registry.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusPendingCall>
#include "window/help/HelpBalloon.h"
#include <QFileInfo>
#include <QProcess>
#include <QTest>

using namespace kestrin::window;
using namespace kestrin::window::testing;
using kestrin::instance::SingleInstance;

namespace {

// The way by which a second start reaches the first. Socket is no switch in the program: both
// sides are given a bus address that cannot be connected to, which leaves them only the runtime
// folder.
enum class Channel { Bus, Socket };

// The test process itself plays the running program, with a window and a SingleInstance, while a
// QProcess runs the real binary as the second start. The two meet only if they agree on the
// channel, the runtime folder and the settings folder, from which the key is made. The TEST_F
// tests name their channel themselves and must not call GetParam(), which has a value only in
// TEST_P tests.
class SecondStart : public DesktopFixture, public ::testing::WithParamInterface<Channel> {
protected:
    void SetUp() override
    {
        DesktopFixture::SetUp();
        ASSERT_TRUE(m_runtime.isValid());
        // A runtime folder has to belong to its user alone, so exactly the owner's three rights
        // are set before it is handed out as XDG_RUNTIME_DIR.
        QFile::setPermissions(m_runtime.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    void TearDown() override
    {
        // The instance was built on the connection, so it goes before the connection is closed.
        m_instance.reset();
        // Qt keeps connections by name for the whole process, and connectToBus returns an existing
        // one of the same name. Left open, it would tie the next test to this test's bus.
        if (m_bus)
            QDBusConnection::disconnectFromBus(kConnection);
        DesktopFixture::TearDown();
    }

    // The folder that holds the store's file. The running program's key is made from it, so a
    // second start with the same XDG_CONFIG_HOME arrives at the same key.
    static QString settingsFolder()
    {
        return QFileInfo(QString::fromStdString(hivekeep::Registry::storeFile(RootKeys::HKEY_CURRENT_USER)))
            .absolutePath();
    }

    // The running program: a started window that answers later starts on `channel`.
    GameWindow& runningProgram(Channel channel)
    {
        GameWindow& g = start();
        // For Socket a connection is still made, but to a path where no bus listens. It comes back
        // unconnected, and the instance has to use m_runtime instead.
        QDBusConnection bus = QDBusConnection::connectToBus(
            channel == Channel::Bus ? busAddress() : QStringLiteral("unix:path=/nonexistent/bus"), kConnection);
        m_bus = true;
        m_instance = std::make_unique<SingleInstance>(SingleInstance::keyFor(settingsFolder()), bus, m_runtime.path());
        // First means that nobody held this key before. EXPECT is used because a fatal assertion
        // needs a function that returns void.
        EXPECT_EQ(m_instance->start({}), SingleInstance::Start::First);
        answerProgramRequests(g, *m_instance);
        return g;
    }

    QString busAddress()
    {
        // The bus is made at the first call and then shared, so that window, child and watcher get
        // one address. Tests over the socket never get here and so need no bus.
        if (!m_privateBus)
            m_privateBus = std::make_unique<PrivateBus>();
        return m_privateBus->address();
    }

    // `kestrin args...` as the file manager starts it, from the test's folder, with the settings
    // of `configHome`.
    void startProgram(QProcess& p, Channel channel, const QStringList& args, const QString& configHome)
    {
        // The child inherits the test's environment except for what decides whom it meets: the
        // configuration folder gives the key, the runtime folder the socket, the bus address the
        // channel. The offscreen platform spares it a display.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                   channel == Channel::Bus ? busAddress() : QStringLiteral("unix:path=/nonexistent/bus"));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(m_dir.path());
        p.setStandardInputFile(QProcess::nullDevice());
        // Runs in the child between fork and exec: the kernel will send it SIGTERM when its parent
        // dies, so a crashed test leaves no program running.
        p.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        p.start(QStringLiteral(KESTRIN_BINARY), args);
        // A failure here returns from this helper only; the calling test goes on to its own
        // checks.
        ASSERT_TRUE(p.waitForStarted(10000));
    }

    // Waits for a second start to end, answering its calls meanwhile (it waits for ours).
    bool endsByItself(QProcess& p)
    {
        // True needs an end within 30 seconds, no crash and exit code 0. After a timeout the &&
        // stops before the exit status, which says nothing about a process that still runs.
        return QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 30000) &&
               p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    static inline const QString kConnection = QStringLiteral("running-program");
    QTemporaryDir m_runtime;
    std::unique_ptr<PrivateBus> m_privateBus;
    // Declared after m_privateBus and so destroyed before it, as members go in reverse order.
    std::unique_ptr<SingleInstance> m_instance;
    // Says that kConnection has been opened and must be closed. It is set for Socket too, where
    // the named connection exists without being connected.
    bool m_bus = false;
};

// The test's name ends in this text, and GoogleTest allows only letters, digits and underscores in
// it.
std::string channelName(const ::testing::TestParamInfo<Channel>& info)
{
    return info.param == Channel::Bus ? "OverTheSessionBus" : "OverTheRuntimeSocket";
}

TEST_P(SecondStart, HandsItsFileToTheRunningProgramWhichLoadsItAsStartUpWould)
{
    if (GetParam() == Channel::Bus) {
        // Making the bus here lets a machine without one fail at once with the reason, not later
        // as a timeout.
        ASSERT_FALSE(busAddress().isEmpty()) << "no private session bus";
    }
    GameWindow& g = runningProgram(GetParam());
    // Kept from before the hand-over, as the load is recognised by the path changing.
    const QString startPath = g.session().gameFilePath();
    // The blank in the name shows whether the argument travels as one piece. The 7 and "Ann"
    // written here are looked for on the board below.
    writeGame(path(QStringLiteral("local game.kgm")), 7, 2, "Ann", "Bo", 1);

    // A relative path, as a shell hands it: it is the second start's working folder that counts.
    QProcess second;
    startProgram(second, GetParam(), {QStringLiteral("local game.kgm")}, m_dir.filePath(QStringLiteral("config")));
    ASSERT_TRUE(endsByItself(second)) << second.readAllStandardError().toStdString();

    // The end of the second start is no proof that the window has loaded the file, so the load is
    // waited for separately.
    ASSERT_TRUE(QTest::qWaitFor([&] { return g.session().gameFilePath() != startPath; }, 10000));
    EXPECT_EQ(g.session().gameFilePath(), path(QStringLiteral("local game.kgm")));
    EXPECT_EQ(g.model().turnNumber(), 7);
    EXPECT_EQ(g.model().player1Name(), QStringLiteral("Ann"));
    EXPECT_EQ(g.optionsModel().gameStyle(), kestrin::settings::GameStyle::Local);
    EXPECT_TRUE(g.isVisible());
    EXPECT_TRUE(m_prompt->shown.empty());
}

TEST_P(SecondStart, FileThatIsNoGameIsReportedAndTheBoardStays)
{
    if (GetParam() == Channel::Bus) {
        ASSERT_FALSE(busAddress().isEmpty()) << "no private session bus";
    }
    GameWindow& g = runningProgram(GetParam());
    const QString startPath = g.session().gameFilePath();

    QProcess second;
    startProgram(second, GetParam(), {QStringLiteral("missing.kgm")}, m_dir.filePath(QStringLiteral("config")));
    // A missing file is no failure of the second start: it hands the name over and ends with 0,
    // and the running program does the reporting.
    ASSERT_TRUE(endsByItself(second));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_prompt->shown.empty(); }, 10000));
    // The argument was relative, yet the message has the full path, made with the second start's
    // working folder.
    EXPECT_EQ(m_prompt->shown[0].text,
              QStringLiteral("The game file %1 could not be found. The game on the board stays.")
                  .arg(path(QStringLiteral("missing.kgm"))));
    EXPECT_EQ(g.session().gameFilePath(), startPath);
}

TEST_P(SecondStart, WithoutAFileBringsTheMinimisedWindowBack)
{
    if (GetParam() == Channel::Bus) {
        ASSERT_FALSE(busAddress().isEmpty()) << "no private session bus";
    }
    GameWindow& g = runningProgram(GetParam());
    g.showMinimized();
    // Without this wait the last check could pass on a window that had not been minimised yet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return g.isMinimized(); }, 5000));

    QProcess second;
    startProgram(second, GetParam(), {}, m_dir.filePath(QStringLiteral("config")));
    ASSERT_TRUE(endsByItself(second));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !g.isMinimized() && g.isVisible(); }, 10000));
    EXPECT_TRUE(m_prompt->shown.empty());
}

// Runs the three TEST_P tests once for each channel, six in all; the TEST_F tests below are not
// multiplied.
INSTANTIATE_TEST_SUITE_P(Channels, SecondStart, ::testing::Values(Channel::Bus, Channel::Socket), channelName);

// The desktop calls the program by its application id, as D-Bus activation and a click on one
// of its notifications do: Activate brings the window back, ActivateAction runs an action.
TEST_F(SecondStart, TheDesktopReachesTheRunningProgramByItsApplicationId)
{
    ASSERT_FALSE(busAddress().isEmpty()) << "no private session bus";
    GameWindow& g = runningProgram(Channel::Bus);
    g.showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return g.isMinimized(); }, 5000));
    // A connection under a name of its own, so that the calls pass through the bus as those of
    // another program would.
    QDBusConnection desktop = QDBusConnection::connectToBus(busAddress(), QStringLiteral("desktop"));
    // The calls must not block: the object that answers them lives in this thread, and only the
    // event loop run by qWaitFor lets it reply.
    const auto call = [&](const QString& member, const QVariantList& args) {
        QDBusMessage m = QDBusMessage::createMethodCall(QString::fromLatin1(kestrin::instance::kApplicationId),
                                                        QString::fromLatin1(kestrin::instance::kObjectPath),
                                                        QStringLiteral("org.freedesktop.Application"), member);
        m.setArguments(args);
        return desktop.asyncCall(m);
    };

    QDBusPendingCall activated = call(QStringLiteral("Activate"), {QVariantMap()});
    EXPECT_TRUE(QTest::qWaitFor([&] { return activated.isFinished(); }, 10000));
    EXPECT_FALSE(activated.isError()) << activated.error().message().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !g.isMinimized() && g.isVisible(); }, 10000));

    // The interface wants the action's name, a list of parameters and the platform data. The empty
    // list is wrapped in a QVariant so that it stays one argument.
    QDBusPendingCall rules = call(QStringLiteral("ActivateAction"),
                                  {QStringLiteral("rules"), QVariant::fromValue(QVariantList()), QVariantMap()});
    EXPECT_TRUE(QTest::qWaitFor([&] { return rules.isFinished(); }, 10000));
    EXPECT_FALSE(rules.isError()) << rules.error().message().toStdString();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return g.contextHelp().existingBalloon() && g.contextHelp().existingBalloon()->isVisible(); }, 10000));
    QDBusConnection::disconnectFromBus(QStringLiteral("desktop"));
}

// Two HOMEs (two settings folders) on one bus are two programs: the second start runs, and
// owns a name of its own beside the first.
TEST_F(SecondStart, AnotherSettingsFolderIsAnotherProgram)
{
    ASSERT_FALSE(busAddress().isEmpty()) << "no private session bus";
    runningProgram(Channel::Bus);
    QTemporaryDir otherHome;
    const QString otherConfig = otherHome.filePath(QStringLiteral("config"));

    QProcess other;
    startProgram(other, Channel::Bus, {}, otherConfig);
    QDBusConnection watcher = QDBusConnection::connectToBus(busAddress(), QStringLiteral("watcher"));
    // The child's key is worked out without asking it: its store lies in "hivekeep" below its
    // XDG_CONFIG_HOME, which is the folder settingsFolder() gives for this process.
    const QString otherName =
        SingleInstance::busName(SingleInstance::keyFor(otherConfig + QStringLiteral("/hivekeep")));
    // This call may block, as the bus itself answers it and not this thread.
    EXPECT_TRUE(QTest::qWaitFor([&] { return watcher.interface()->isServiceRegistered(otherName).value(); }, 20000))
        << other.readAllStandardError().toStdString();
    // A start that had found a first one would have ended by now, as the tests above expect of it.
    EXPECT_EQ(other.state(), QProcess::Running);
    EXPECT_TRUE(watcher.interface()
                    ->isServiceRegistered(SingleInstance::busName(SingleInstance::keyFor(settingsFolder())))
                    .value());
    EXPECT_NE(otherName, SingleInstance::busName(SingleInstance::keyFor(settingsFolder())));
    QDBusConnection::disconnectFromBus(QStringLiteral("watcher"));
    // This child has no reason to end by itself, so it is asked to and given time while its
    // folders still exist.
    other.terminate();
    other.waitForFinished(10000);
}

// The same without a bus: each settings folder has a socket of its own in the runtime folder.
TEST_F(SecondStart, AnotherSettingsFolderIsAnotherProgramWithoutABus)
{
    runningProgram(Channel::Socket);
    QTemporaryDir otherHome;
    const QString otherConfig = otherHome.filePath(QStringLiteral("config"));
    const QString ours = SingleInstance::socketPath(m_runtime.path(), SingleInstance::keyFor(settingsFolder()));
    const QString theirs =
        SingleInstance::socketPath(m_runtime.path(), SingleInstance::keyFor(otherConfig + QStringLiteral("/hivekeep")));
    // Were the paths equal, the wait below would be satisfied at once by our own socket.
    ASSERT_NE(ours, theirs);

    QProcess other;
    startProgram(other, Channel::Socket, {}, otherConfig);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(theirs); }, 20000))
        << other.readAllStandardError().toStdString();
    // The socket may appear early in the start; the pause gives a program that would still end the
    // time to do so.
    QTest::qWait(500);
    EXPECT_EQ(other.state(), QProcess::Running);
    EXPECT_TRUE(QFileInfo::exists(ours));
    // Only this user may connect.
    EXPECT_EQ(QFileInfo(theirs).permissions() &
                  (QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ReadGroup | QFileDevice::WriteGroup),
              QFileDevice::Permissions());
    other.terminate();
    other.waitForFinished(10000);
}

}  // namespace
