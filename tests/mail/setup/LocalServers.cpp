/*
 * Serves canned HTTP answers from the test's own event loop, runs a DNS server as a child process,
 * and builds the records and the client configuration they serve. An HTTP connection goes from
 * newConnection through readyRead to answer(), so nothing is answered unless the thread that owns
 * the server runs its events. The DNS constructor instead blocks: it writes the zone file, starts
 * the script and waits for its first line, so running(), why() and address() are settled when it
 * returns.
 */
#include "LocalServers.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTimer>

#include <unistd.h>

#ifndef KESTRIN_DNS_SERVER_SCRIPT
#error "KESTRIN_DNS_SERVER_SCRIPT names tests/mail/setup/dns_server.py"
#endif

namespace kestrin::mail::test {

LocalHttpServer::LocalHttpServer(bool silent) : m_silent(silent)
{
    // Without a port argument the system picks a free one, which base() reads back.
    m_server.listen(QHostAddress::LocalHost);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            if (m_silent)
                continue;  // kept open, never answered
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
        }
    });
}

QString LocalHttpServer::base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }

void LocalHttpServer::answer(QTcpSocket* socket)
{
    // A request may arrive in pieces, so what has come so far is kept on the socket until the
    // blank line that ends the headers. A request body is not waited for.
    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    socket->setProperty("request", request);
    if (!request.contains("\r\n\r\n"))
        return;
    const QList<QByteArray> first = request.left(request.indexOf("\r\n")).split(' ');
    const QString path = first.size() > 1 ? QString::fromLatin1(first.at(1)) : QString();
    // Counted before the delay and for unknown paths too, so requests() also shows a request that
    // gets a 404 or is still waiting for its answer.
    ++m_requests[path];
    const Answer a = m_answers.value(path, Answer{404, "not here", 0, {}});
    const QByteArray bytes = "HTTP/1.1 " + QByteArray::number(a.status) +
                             " Answer\r\nContent-Type: text/xml\r\nConnection: close\r\n" + a.extraHeaders +
                             (a.withLength ? "Content-Length: " + QByteArray::number(a.body.size()) + "\r\n" : "") +
                             "\r\n" + a.body;
    // With the socket as context, the timer is dropped if the client hangs up and the socket is
    // deleted during the delay. disconnectFromHost() still sends what write() has queued.
    QTimer::singleShot(a.delayMs, socket, [socket, bytes] {
        socket->write(bytes);
        socket->disconnectFromHost();
    });
}

LocalDnsServer::LocalDnsServer(const QJsonArray& records, bool silent)
{
    // A loopback address of this process's own: tests running side by side each have theirs,
    // as Qt 6.4 asks a chosen DNS server on port 53 only.
    static int servers = 0;
    const int pid = static_cast<int>(getpid());
    m_address =
        QHostAddress(QStringLiteral("127.%1.%2.%3").arg(53 + servers++).arg((pid >> 8) & 255).arg(pid % 250 + 2));
    const QString zone = m_dir.filePath(QStringLiteral("zone.json"));
    QFile file(zone);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(records).toJson()) < 0) {
        m_why = QStringLiteral("cannot write the zone file");
        return;
    }
    // Closed before the child starts, so that it finds the whole file on disk.
    file.close();
    QStringList args{QStringLiteral(KESTRIN_DNS_SERVER_SCRIPT), m_address.toString(), zone};
    if (silent)
        args << QStringLiteral("--silent");
    // Error output joins the normal output, so a Python error message ends up in why().
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // The Debian interpreter, where deps.sh installs python3-dnslib.
    m_process.start(QStringLiteral("/usr/bin/python3"), args);
    QByteArray said;
    // Ends at the first full line, when the child exits, or after ten seconds without output.
    while (m_process.waitForReadyRead(10000)) {
        said += m_process.readAll();
        if (said.contains('\n'))
            break;
    }
    m_running = said.startsWith("ready");
    if (!m_running)
        m_why = QStringLiteral("the DNS server did not start (it needs root for port 53 and python3-dnslib): ") +
                QString::fromUtf8(said.trimmed());
}

LocalDnsServer::~LocalDnsServer()
{
    // Closes the child's input and gives it three seconds to end before it is killed. m_dir is
    // declared before m_process, so the zone file outlives the process object.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

QJsonObject srvRecord(const QString& name, int port, const QString& target, int priority)
{
    return {{"name", name}, {"type", "SRV"}, {"priority", priority}, {"weight", 1}, {"port", port}, {"target", target}};
}

QJsonObject mxRecord(const QString& name, const QString& exchange, int preference)
{
    return {{"name", name}, {"type", "MX"}, {"preference", preference}, {"exchange", exchange}};
}

QJsonObject aRecord(const QString& name, const QString& address)
{
    return {{"name", name}, {"type", "A"}, {"address", address}};
}

QByteArray clientConfig(const QString& imapHost, int imapPort, const QString& imapSocket, const QString& smtpHost,
                        int smtpPort, const QString& smtpSocket, const QString& userName, const QByteArray& extra)
{
    const auto server = [&userName](const char* tag, const char* type, const QString& host, int port,
                                    const QString& socket) {
        // The order of the arg() calls matters: each call fills the lowest markers left, so the
        // hosts come first, then the port as %4, then %5 and %6. The user name goes in last, so
        // the percent signs of %EMAILADDRESS% are not scanned again.
        return QStringLiteral("<%1 type=\"%2\"><hostname>%3</hostname><port>%4</port><socketType>%5</socketType>"
                              "<username>%6</username><authentication>password-cleartext</authentication></%1>\n")
            .arg(QLatin1String(tag), QLatin1String(type), host)
            .arg(port)
            .arg(socket, userName)
            .toUtf8();
    };
    return "<?xml version=\"1.0\"?>\n<clientConfig version=\"1.1\"><emailProvider id=\"test\">"
           "<domain>example.test</domain><displayName>Test</displayName>\n" +
           server("incomingServer", "imap", imapHost, imapPort, imapSocket) +
           server("outgoingServer", "smtp", smtpHost, smtpPort, smtpSocket) + extra +
           "</emailProvider></clientConfig>\n";
}

}  // namespace kestrin::mail::test
