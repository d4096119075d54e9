/*
 * The constructor writes a bus configuration into a temporary folder, starts the daemon on it and
 * blocks until the daemon prints its address, which address() then returns. A failed step leaves
 * that address empty instead of throwing, so callers check it before connecting. The destructor
 * stops the daemon.
 */
#pragma once
// A session bus of the test's own: a dbus-daemon with no service files, ended with the test
// (also when the test dies on the way).
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <sys/prctl.h>

namespace kestrin::window::testing {

class PrivateBus {
public:
    PrivateBus()
    {
        const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                                  "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                  "<busconfig><type>session</type><listen>unix:dir=%1</listen><auth>EXTERNAL</auth>"
                                  "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                  "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
                       .arg(m_dir.path())
                       .toUtf8());
        // Closing flushes the buffered text, so the daemon reads a complete configuration.
        file.close();
        // Runs in the child before exec. The kernel ties this signal to the thread that started
        // the daemon, so that thread must outlive the bus.
        m_daemon.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                        QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
        if (m_daemon.waitForStarted(10000) && m_daemon.waitForReadyRead(10000))
            m_address = QString::fromUtf8(m_daemon.readLine().trimmed());
    }
    ~PrivateBus()
    {
        m_daemon.terminate();
        // Also false at once when the daemon never started; kill() then does nothing.
        if (!m_daemon.waitForFinished(5000)) {
            m_daemon.kill();
            m_daemon.waitForFinished(5000);
        }
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    /// The bus's address, empty when it could not be started.
    const QString& address() const { return m_address; }

private:
    // Declared before the daemon, so the folder holding its socket is removed last.
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
};

}  // namespace kestrin::window::testing
