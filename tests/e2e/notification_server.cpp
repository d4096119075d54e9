// A notification server for a test desk: owns org.freedesktop.Notifications on the session bus
// it is started on, prints each notification it is given ("notify ID SUMMARY|BODY|ACTIONS", line
// breaks in them as "\n") and "clicks" one when told on standard input: "click ID" sends its
// default action, as a server does when the player clicks the notification, and "click ID KEY"
// the action KEY, as when the player clicks that action's button.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QSocketNotifier>
#include <QTextStream>

#include <cstdio>
#include <unistd.h>

namespace {

const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

/// One line of output per notification, whatever its texts hold.
QByteArray oneLine(const QString& text)
{
    QString out = text;
    out.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return out.toUtf8();
}

class Server : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        QDBusMessage reply;
        const QString member = message.member();
        if (member == QLatin1String("Notify") && message.arguments().size() == 8) {
            const QVariantList a = message.arguments();
            const uint id = a[1].toUInt() != 0 ? a[1].toUInt() : ++m_lastId;
            std::printf("notify %u %s|%s|%s\n", id, oneLine(a[3].toString()).constData(),
                        oneLine(a[4].toString()).constData(),
                        oneLine(a[5].toStringList().join(QLatin1Char(','))).constData());
            std::fflush(stdout);
            reply = message.createReply(QVariant::fromValue(id));
        } else if (member == QLatin1String("GetCapabilities")) {
            reply = message.createReply(QStringList{QStringLiteral("actions"), QStringLiteral("body")});
        } else if (member == QLatin1String("GetServerInformation")) {
            reply = message.createReply(QVariantList{QStringLiteral("test"), QStringLiteral("kestrin"),
                                                     QStringLiteral("1"), QStringLiteral("1.2")});
        } else if (member == QLatin1String("CloseNotification")) {
            reply = message.createReply();
        } else {
            return false;
        }
        QDBusConnection(connection).send(reply);
        return true;
    }

private:
    uint m_lastId = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    Server server;
    if (!bus.registerVirtualObject(kPath, &server) || !bus.registerService(kInterface)) {
        std::fprintf(stderr, "notification_server: cannot own %s\n", qPrintable(kInterface));
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QTextStream in(stdin);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        const QString line = in.readLine();
        if (line.isNull()) {
            QCoreApplication::quit();
            return;
        }
        const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if ((words.size() == 2 || words.size() == 3) && words[0] == QLatin1String("click")) {
            const QString key = words.size() == 3 ? words[2] : QStringLiteral("default");
            QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("ActionInvoked"));
            signal << words[1].toUInt() << key;
            bus.send(signal);
            std::printf("clicked %s %s\n", qPrintable(words[1]), qPrintable(key));
            std::fflush(stdout);
        }
    });
    return QCoreApplication::exec();
}
