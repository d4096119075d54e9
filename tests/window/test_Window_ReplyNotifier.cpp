// The "your turn" notification of a player who is away, and the offer of a challenge found in
// the inbox, sent to a notification service on a private session bus that the test starts (a dbus-daemon of its own, with no service files).
#include "window/tray/ChallengeNotifier.h"
#include "window/tray/IconTray.h"
#include "window/tray/ReplyNotifier.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <QDir>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/prctl.h>
#include <vector>

using namespace kestrin::window;

namespace {

// Sends notifications from a ReplyNotifier over a private bus and checks what a recording service
// on the same bus receives. The suite starts one daemon, and a test gets two named connections to
// it, one for the notifier and one for the service. A Notify call goes through the daemon to
// handleMessage, which stores it and either replies or parks the message. Both ends live on the
// test's thread, so nothing arrives until the event loop runs; tests therefore wait before reading
// the calls. Log output is captured as well, to tell a quiet failure from a warning.
struct NotifyCall {
    QString appName;
    // Zero asks for a new notification; another value names the one to replace, which is how the
    // replacement test sees that the notifier learnt its id.
    uint replacesId = 0;
    QString icon;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    int timeout = 0;
};

// A notification service that records each Notify call and answers it with a new id, at once
// or only when told to.
class NotificationServer : public QDBusVirtualObject {
public:
    // When false, handleMessage parks the message in `unanswered` and the test replies later
    // through answer().
    bool answerAtOnce = true;
    std::vector<NotifyCall> calls;
    std::vector<QDBusMessage> unanswered;

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        // The size check makes a[0] to a[7] below valid. Returning false leaves the message to
        // QtDBus, which answers it with an error.
        if (message.member() != QLatin1String("Notify") || message.arguments().size() != 8)
            return false;
        const QVariantList a = message.arguments();
        // The values follow the field order of NotifyCall, as this is aggregate initialisation.
        // The hints map arrives as a QDBusArgument, hence the qdbus_cast; the other arguments are
        // already plain variants.
        calls.push_back({a[0].toString(), a[1].toUInt(), a[2].toString(), a[3].toString(), a[4].toString(),
                         a[5].toStringList(), qdbus_cast<QVariantMap>(a[6]), a[7].toInt()});
        if (answerAtOnce)
            answer(message, connection);
        else
            unanswered.push_back(message);
        // True also for a parked message: it counts as handled, so QtDBus sends no reply of its
        // own and the caller goes on waiting for answer().
        return true;
    }
    void answer(const QDBusMessage& message, const QDBusConnection& connection)
    {
        // The first reply carries 1 + 40 = 41, the second 42. The offset keeps an id from being
        // mistaken for 0 or for a count of calls.
        QDBusConnection(connection).send(message.createReply(QVariant::fromValue(++m_lastId + 40)));
    }

private:
    uint m_lastId = 0;
};

// A Qt message handler is a plain function without a context pointer, so the running test
// publishes its list here; while this is null, messages are dropped.
std::vector<std::pair<QtMsgType, QString>>* g_messages = nullptr;

void recordMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    // Stored as category, space, text, for example "kestrin.notify ...", which is the prefix the
    // last test searches for.
    if (g_messages)
        g_messages->emplace_back(type, QString::fromUtf8(context.category) + QLatin1Char(' ') + text);
}

class ReplyNotifierTest : public ::testing::Test {
protected:
    // One bus for the suite: starting a daemon per test costs more than the tests.
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        const QString config = s_dir->filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // With unix:dir the daemon picks the socket name itself, so the address has to be read
        // from its output. own="*" lets the test claim the notification service's name.
        file.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                                  "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                  "<busconfig><type>session</type><listen>unix:dir=%1</listen><auth>EXTERNAL</auth>"
                                  "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                  "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
                       .arg(s_dir->path())
                       .toUtf8());
        // Closing flushes the configuration to disk before the daemon is started to read it.
        file.close();
        s_daemon = new QProcess;
        // The daemon goes with the test even if the test dies on the way.
        s_daemon->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        // --nofork keeps the daemon as the direct child, so that terminate() reaches it, and
        // --print-address=1 writes the address to the standard output read below.
        s_daemon->start(QStringLiteral("dbus-daemon"),
                        {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                         QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
        ASSERT_TRUE(s_daemon->waitForStarted(10000));
        ASSERT_TRUE(s_daemon->waitForReadyRead(10000));
        s_address = QString::fromUtf8(s_daemon->readLine().trimmed());
        ASSERT_FALSE(s_address.isEmpty());
    }
    static void TearDownTestSuite()
    {
        // Set-up may have returned at its first assertion, before the process was created, so the
        // pointer can be null here.
        if (s_daemon) {
            s_daemon->terminate();
            if (!s_daemon->waitForFinished(5000)) {
                s_daemon->kill();
                s_daemon->waitForFinished(5000);
            }
        }
        delete s_daemon;
        s_daemon = nullptr;
        // The folder goes after the daemon, which has its socket in it.
        delete s_dir;
        s_dir = nullptr;
    }

    void SetUp() override
    {
        ASSERT_FALSE(s_address.isEmpty());
        // connectToBus returns the existing connection when a name is already in use, so the
        // counter runs on through the suite and a test gets names of its own.
        const QString n = QString::number(++s_connections);
        m_clientName = QStringLiteral("client") + n;
        m_serverName = QStringLiteral("server") + n;
        m_window.setWindowTitle(QStringLiteral("board"));
        m_tray.add();  // shown, but the offscreen desktop has no notification area
        // The list is published before the handler is installed, and TearDown takes them away in
        // the opposite order, so the handler does not write to the list of a finished test.
        g_messages = &m_messages;
        m_oldHandler = qInstallMessageHandler(recordMessage);
        QLoggingCategory::setFilterRules(QStringLiteral("kestrin.notify.debug=true"));
    }
    void TearDown() override
    {
        QLoggingCategory::setFilterRules(QString());
        qInstallMessageHandler(m_oldHandler);
        g_messages = nullptr;
        QDBusConnection::disconnectFromBus(m_serverName);
        QDBusConnection::disconnectFromBus(m_clientName);
    }

    // The first call opens the connection; a later call with the same name returns that one.
    QDBusConnection client() { return QDBusConnection::connectToBus(s_address, m_clientName); }
    // Registers the recording service under the well-known name.
    void startServer()
    {
        QDBusConnection bus = QDBusConnection::connectToBus(s_address, m_serverName);
        ASSERT_TRUE(bus.isConnected());
        // The object is registered before the name: a caller that sees the name finds something
        // there to answer it.
        ASSERT_TRUE(bus.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), &m_server));
        ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.Notifications")));
    }
    bool waitForCalls(size_t n)
    {
        // Runs the event loop and returns as soon as n calls are in, so a surplus call may still
        // follow. Tests that want an exact number compare the size afterwards.
        return QTest::qWaitFor([&] { return m_server.calls.size() >= n; }, 10000);
    }
    int countOf(QtMsgType type) const
    {
        int n = 0;
        for (const auto& [t, text] : m_messages)
            n += t == type ? 1 : 0;
        return n;
    }

    QWidget m_window;
    IconTray m_tray;
    NotificationServer m_server;
    std::vector<std::pair<QtMsgType, QString>> m_messages;
    QString m_serverName;

private:
    static inline QTemporaryDir* s_dir = nullptr;
    static inline QProcess* s_daemon = nullptr;
    static inline QString s_address;
    static inline int s_connections = 0;
    QString m_clientName;
    QtMessageHandler m_oldHandler = nullptr;
};

TEST_F(ReplyNotifierTest, AwayPlayerIsToldWhoseTurnWithTheNameShownAsTyped)
{
    startServer();
    ReplyNotifier notifier(&m_window, &m_tray, client());
    // Hidden in the tray (never shown), then minimised.
    const struct {
        QString name;
        QString body;
    } cases[] = {
        {QStringLiteral("Ann"), QStringLiteral("Your turn in the game against Ann")},
        {QStringLiteral("Tom & <b>Jerry</b>"),
         QStringLiteral("Your turn in the game against Tom &amp; &lt;b&gt;Jerry&lt;/b&gt;")},
        {QStringLiteral("\"Bo\" <a href='x'>"),
         QStringLiteral("Your turn in the game against &quot;Bo&quot; &lt;a href='x'&gt;")},
    };
    for (const auto& c : cases) {
        if (&c == &cases[1]) {
            m_window.showMinimized();
            ASSERT_TRUE(m_window.isMinimized());
        }
        EXPECT_TRUE(notifier.notifyYourTurn(c.name));
    }
    ASSERT_TRUE(waitForCalls(std::size(cases)));
    ASSERT_EQ(m_server.calls.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const NotifyCall& call = m_server.calls[i];
        EXPECT_EQ(call.appName, "Kestrin'");
        EXPECT_EQ(call.icon, "kestrin");
        EXPECT_EQ(call.summary, "Kestrin'");
        EXPECT_EQ(call.body, cases[i].body);
        // A click on the notification is its default action.
        EXPECT_EQ(call.actions, (QStringList{QStringLiteral("default"), QStringLiteral("Show the board")}));
        EXPECT_EQ(call.hints.value(QStringLiteral("desktop-entry")).toString(), "org.ambrel.Kestrin");
        EXPECT_GT(call.timeout, 0);
    }
    EXPECT_EQ(ReplyNotifier::yourTurnText(cases[1].name), "Your turn in the game against Tom & <b>Jerry</b>");
    EXPECT_EQ(countOf(QtWarningMsg) + countOf(QtCriticalMsg), 0);
}

// The service tells every client of every click; only a click on this notification itself (its
// default action, as a notification server sends it) asks for the board.
TEST_F(ReplyNotifierTest, ClickOnTheNotificationAsksForTheBoard)
{
    startServer();
    ReplyNotifier notifier(&m_window, &m_tray, client());
    int wanted = 0;
    QObject::connect(&notifier, &ReplyNotifier::boardWanted, [&] { ++wanted; });
    EXPECT_TRUE(notifier.notifyYourTurn(QStringLiteral("Ann")));
    ASSERT_TRUE(waitForCalls(1));
    const uint ours = 41;  // the server's first id
    QTest::qWait(200);     // the id comes back to the notifier asynchronously

    const struct {
        uint id;
        QString key;
        int wantedAfter;
    } clicks[] = {
        {ours + 7, QStringLiteral("default"), 0},  // another program's notification
        {ours, QStringLiteral("dismiss"), 0},      // another action of ours
        {ours, QStringLiteral("default"), 1},      // the notification itself
    };
    QDBusConnection server(m_serverName);
    for (const auto& c : clicks) {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                         QStringLiteral("org.freedesktop.Notifications"),
                                                         QStringLiteral("ActionInvoked"));
        signal << c.id << c.key;
        ASSERT_TRUE(server.send(signal));
        // A signal that does nothing is waited for as long as one that does.
        QTest::qWait(300);
        EXPECT_EQ(wanted, c.wantedAfter) << c.id << " " << c.key.toStdString();
    }
}

TEST_F(ReplyNotifierTest, PlayerAtTheBoardIsNotDisturbed)
{
    startServer();
    ReplyNotifier notifier(&m_window, &m_tray, client());
    m_window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
    EXPECT_FALSE(notifier.notifyYourTurn(QStringLiteral("Ann")));
    // The bus keeps a connection's calls in order: had the first gone out, it would come first.
    m_window.hide();
    EXPECT_TRUE(notifier.notifyYourTurn(QStringLiteral("Bob")));
    ASSERT_TRUE(waitForCalls(1));
    // A surplus call would come after Bob's, so the loop runs a little longer before the count is
    // taken as final.
    QTest::qWait(50);
    ASSERT_EQ(m_server.calls.size(), 1u);
    EXPECT_EQ(m_server.calls[0].body, "Your turn in the game against Bob");
}

TEST_F(ReplyNotifierTest, DoesNotWaitForTheServiceAndReplacesItsLastNotification)
{
    m_server.answerAtOnce = false;
    startServer();
    ReplyNotifier notifier(&m_window, &m_tray, client());
    // The service lives on this thread: it can only see the call once notifyYourTurn has
    // returned, and answers only after that. A call that waited for the answer would run out
    // of time and never learn the notification's id.
    EXPECT_TRUE(notifier.notifyYourTurn(QStringLiteral("Ann")));
    // Still empty because the event loop has not run since the call was sent.
    EXPECT_TRUE(m_server.calls.empty());
    ASSERT_TRUE(waitForCalls(1));
    EXPECT_EQ(m_server.calls[0].replacesId, 0u);
    // This constructor looks up the open connection by name, so the reply leaves from the service
    // that received the call.
    m_server.answer(m_server.unanswered.at(0), QDBusConnection(m_serverName));
    QTest::qWait(100);  // the answer comes back through the event loop

    m_server.answerAtOnce = true;
    EXPECT_TRUE(notifier.notifyYourTurn(QStringLiteral("Ann")));
    ASSERT_TRUE(waitForCalls(2));
    // 41 is the id of the first reply, 1 + 40, so the late answer was read and kept.
    EXPECT_EQ(m_server.calls[1].replacesId, 41u);
}

TEST_F(ReplyNotifierTest, NoServiceOrNoBusIsQuietlyNoNotification)
{
    struct Case {
        const char* what;
        QDBusConnection bus;
    };
    const Case cases[] = {
        {"bus without a notification service", client()},
        {"no bus at all", QDBusConnection::connectToBus(QStringLiteral("unix:path=") +
                                                            QDir::temp().filePath(QStringLiteral("no-such-bus")),
                                                        QStringLiteral("nobus"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared per case, or the debug line of the first would satisfy the wait of the second.
        m_messages.clear();
        {
            ReplyNotifier notifier(&m_window, &m_tray, c.bus);
            // True says that the player was away and a notification was tried, not that one was
            // shown.
            EXPECT_TRUE(notifier.notifyYourTurn(QStringLiteral("Ann")));
            // The missing service is known once the bus answers; the notifier only notes it.
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    for (const auto& [type, text] : m_messages)
                        if (type == QtDebugMsg && text.startsWith(QLatin1String("kestrin.notify ")))
                            return true;
                    return false;
                },
                10000));
        }
        EXPECT_EQ(countOf(QtWarningMsg) + countOf(QtCriticalMsg), 0);
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("nobus"));
}

// Where no tray shows, the offer is a notification with the challenger's name as typed and his
// words escaped, and its buttons answer it once; closed unanswered, it is put off.
TEST_F(ReplyNotifierTest, ChallengeIsOfferedWithItsThreeAnswers)
{
    startServer();
    ChallengeNotifier notifier(&m_tray, client());
    std::vector<std::string> answers;
    QObject::connect(&notifier, &ChallengeNotifier::acceptWanted, [&] { answers.push_back("accept"); });
    QObject::connect(&notifier, &ChallengeNotifier::laterWanted, [&] { answers.push_back("later"); });
    QObject::connect(&notifier, &ChallengeNotifier::declineWanted, [&] { answers.push_back("decline"); });
    QDBusConnection server(m_serverName);
    const auto send = [&](const QString& member, uint id, const QVariant& argument) {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                         QStringLiteral("org.freedesktop.Notifications"), member);
        signal << id << argument;
        ASSERT_TRUE(server.send(signal));
        QTest::qWait(300);  // a signal that does nothing is waited for as long as one that does
    };

    const struct {
        const char* what;
        QString member;
        QVariant argument;
        std::vector<std::string> answers;  ///< what the notifier made of it
    } cases[] = {
        {"accept", QStringLiteral("ActionInvoked"), QStringLiteral("accept"), {"accept"}},
        {"decline", QStringLiteral("ActionInvoked"), QStringLiteral("decline"), {"decline"}},
        {"later", QStringLiteral("ActionInvoked"), QStringLiteral("later"), {"later"}},
        {"closed unanswered", QStringLiteral("NotificationClosed"), QVariant::fromValue(2u), {"later"}},
    };
    uint id = 40;  // the server's ids before the first
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        answers.clear();
        const size_t calls = m_server.calls.size();
        notifier.offer({QStringLiteral("Ann <b>"), QStringLiteral("ann@example.test"), QStringLiteral("Play <i>me</i>"),
                        QStringLiteral("14:03:27"), QStringLiteral("2 more challenges wait.")});
        ASSERT_TRUE(waitForCalls(calls + 1));
        ++id;
        QTest::qWait(200);  // the id comes back to the notifier asynchronously
        const NotifyCall& call = m_server.calls.back();
        EXPECT_EQ(call.summary, QStringLiteral("Ann <b> challenges you to a game of Kestrin'"));
        EXPECT_EQ(call.body, QStringLiteral("Play &lt;i&gt;me&lt;/i&gt;\n2 more challenges wait."));
        EXPECT_EQ(call.actions,
                  (QStringList{QStringLiteral("accept"), QStringLiteral("Accept"), QStringLiteral("later"),
                               QStringLiteral("Later"), QStringLiteral("decline"), QStringLiteral("Decline")}));
        EXPECT_EQ(call.replacesId, id == 41 ? 0u : id - 1) << "the last offer is replaced";
        send(c.member, id + 7, c.argument);  // another program's notification
        EXPECT_TRUE(answers.empty());
        send(c.member, id, c.argument);
        send(QStringLiteral("NotificationClosed"), id, QVariant::fromValue(2u));  // closes once answered
        EXPECT_EQ(answers, c.answers);
    }
}

}  // namespace
