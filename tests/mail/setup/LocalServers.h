#pragma once
// Servers on loopback for the tests and the benchmark of the mail settings finder: an HTTP
// server that serves chosen answers (or never answers), and a DNS server (python3-dnslib)
// that serves chosen SRV, MX and A records (or never answers).

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <memory>

namespace kestrin::mail::test {

class LocalHttpServer : public QObject {
public:
    struct Answer {
        int status = 200;
        QByteArray body;
        int delayMs = 0;          ///< answers this late
        QByteArray extraHeaders;  ///< raw header lines, each ending in \r\n
        bool withLength = true;   ///< false: no Content-Length, the body ends when the connection does
    };
    /// `silent`: takes every connection and never answers.
    explicit LocalHttpServer(bool silent = false);
    void serve(const QString& path, Answer answer) { m_answers.insert(path, std::move(answer)); }
    void serve(const QString& path, const QByteArray& body) { serve(path, Answer{200, body, 0, {}}); }
    QString base() const;  ///< http://127.0.0.1:PORT
    int requests(const QString& path) const { return m_requests.value(path); }

private:
    void answer(class QTcpSocket* socket);

    QTcpServer m_server;
    bool m_silent;
    QHash<QString, Answer> m_answers;
    QHash<QString, int> m_requests;
};

class LocalDnsServer {
public:
    /// Starts the server on a loopback address of this process's own; `records` as
    /// dns_server.py reads them. Not running (see `why()`) without root or python3-dnslib.
    explicit LocalDnsServer(const QJsonArray& records, bool silent = false);
    ~LocalDnsServer();
    bool running() const { return m_running; }
    QString why() const { return m_why; }
    QHostAddress address() const { return m_address; }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QHostAddress m_address;
    bool m_running = false;
    QString m_why;
};

/// One record for LocalDnsServer.
QJsonObject srvRecord(const QString& name, int port, const QString& target, int priority = 0);
QJsonObject mxRecord(const QString& name, const QString& exchange, int preference = 10);
QJsonObject aRecord(const QString& name, const QString& address);

/// A client configuration with one IMAP and one SMTP server.
QByteArray clientConfig(const QString& imapHost, int imapPort, const QString& imapSocket, const QString& smtpHost,
                        int smtpPort, const QString& smtpSocket, const QString& userName = "%EMAILADDRESS%",
                        const QByteArray& extra = {});

}  // namespace kestrin::mail::test
