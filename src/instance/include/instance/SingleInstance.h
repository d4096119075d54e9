#pragma once
/// One program per user session and settings folder. The first start owns the program's name
/// on the session bus and answers the desktop's org.freedesktop.Application calls (Activate,
/// Open, ActivateAction); without a session bus it listens on an owner-only socket in the
/// user's runtime folder instead. A later start with the same settings hands its files to the
/// running one and ends.

#include <desktop/DesktopAssociation.h>

#include <QByteArray>
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>

namespace kestrin::instance {

class ApplicationAdaptor;

/// The desktop's application id, which the program owns on the bus for D-Bus activation.
using desktop::kApplicationId;
/// Where the org.freedesktop.Application interface lives.
inline constexpr char kObjectPath[] = "/org/ambrel/Kestrin";

class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Start {
        First,       ///< this is the program: it now answers later starts
        HandedOver,  ///< another program took the files: this one ends
        Alone,       ///< neither bus nor socket could be used: this one runs by itself
    };

    /// `key` tells programs apart: the user and the settings folder they play from. `bus` is
    /// asked first (a disconnected one means "no bus"); `runtimeFolder` holds the socket
    /// without one (empty: no socket either).
    SingleInstance(const QString& key, QDBusConnection bus, const QString& runtimeFolder, QObject* parent = nullptr);
    ~SingleInstance() override;

    /// Becomes the program, or hands `files` (paths as typed, relative to the working folder)
    /// to the one that runs.
    Start start(const QStringList& files);

    /// The bus name owned for `key`: the application id with a digest of the key.
    static QString busName(const QString& key);
    /// The socket's path in `runtimeFolder` for `key`.
    static QString socketPath(const QString& runtimeFolder, const QString& key);
    /// The key of this user with settings in `settingsFolder`.
    static QString keyFor(const QString& settingsFolder);

    /// What a start handed over, delivered to the running program.
    void deliverActivate();
    void deliverOpen(const QStringList& uris);
    void deliverAction(const QString& name);

signals:
    /// Raise the window.
    void activateRequested();
    /// Raise the window and open these local files (absolute paths).
    void openRequested(const QStringList& files);
    /// One of the window's actions by name.
    void actionRequested(const QString& name);

private:
    Start startOnBus(const QStringList& uris);
    Start startOnSocket(const QStringList& uris);
    void acceptSocketClients();
    void deliverRequest(const QByteArray& bytes);

    QString m_key;
    QDBusConnection m_bus;
    QString m_runtimeFolder;
    ApplicationAdaptor* m_adaptor = nullptr;
    int m_listenFd = -1;
    QByteArray m_socketFile;
};

}  // namespace kestrin::instance
