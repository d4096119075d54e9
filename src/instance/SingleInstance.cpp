#include "instance/SingleInstance.h"

#include "ApplicationAdaptor.h"

#include <QCryptographicHash>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QSocketNotifier>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace kestrin::instance {
namespace {

const QString kInterface = QStringLiteral("org.freedesktop.Application");
// A running program answers at once from its event loop; one that has not answered by then
// is stuck, and a second program beside it would be worse than none.
constexpr int kHandOverMilliseconds = 10000;
// What one start hands over: a few paths. Anything longer is not from a start of ours.
constexpr qint64 kLongestRequest = 256 * 1024;

QString digest(const QString& key)
{
    return QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
}

QStringList urisOf(const QStringList& files)
{
    QStringList uris;
    for (const QString& file : files)
        uris << QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()).toString(QUrl::FullyEncoded);
    return uris;
}

// The runtime folder is the user's own and no one else's, or it is not used.
bool privateFolder(const QString& folder)
{
    const QFileInfo info(folder);
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    return info.isDir() && info.ownerId() == ::getuid() && !(info.permissions() & others);
}

}  // namespace

SingleInstance::SingleInstance(const QString& key, QDBusConnection bus, const QString& runtimeFolder, QObject* parent)
    : QObject(parent), m_key(key), m_bus(std::move(bus)), m_runtimeFolder(runtimeFolder)
{}

SingleInstance::~SingleInstance()
{
    if (m_listenFd >= 0) {
        ::close(m_listenFd);
        ::unlink(m_socketFile.constData());
    }
    if (m_adaptor && m_bus.isConnected()) {
        m_bus.unregisterObject(QString::fromLatin1(kObjectPath));
        m_bus.unregisterService(busName(m_key));
    }
}

QString SingleInstance::busName(const QString& key)
{
    return QString::fromLatin1(kApplicationId) + QStringLiteral(".I") + digest(key);
}

QString SingleInstance::socketPath(const QString& runtimeFolder, const QString& key)
{
    return QDir(runtimeFolder).filePath(QStringLiteral("kestrin-%1.socket").arg(digest(key)));
}

QString SingleInstance::keyFor(const QString& settingsFolder)
{
    const QFileInfo folder(settingsFolder);
    const QString canonical = folder.canonicalFilePath();
    return QString::number(::getuid()) + QLatin1Char(':') +
           (canonical.isEmpty() ? QDir::cleanPath(folder.absoluteFilePath()) : canonical);
}

SingleInstance::Start SingleInstance::start(const QStringList& files)
{
    const QStringList uris = urisOf(files);
    if (m_bus.isConnected() && m_bus.interface())
        return startOnBus(uris);
    return startOnSocket(uris);
}

SingleInstance::Start SingleInstance::startOnBus(const QStringList& uris)
{
    QDBusConnectionInterface* names = m_bus.interface();
    const QString name = busName(m_key);
    // Twice at most: a program that ends just as this one asks leaves the name free.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The interface is there before the name, so that no call finds the name without it.
        m_adaptor = new ApplicationAdaptor(*this);
        m_bus.registerObject(QString::fromLatin1(kObjectPath), m_adaptor, QDBusConnection::ExportAllSlots);
        const auto owned = names->registerService(name, QDBusConnectionInterface::DontQueueService,
                                                  QDBusConnectionInterface::DontAllowReplacement);
        if (owned.isValid() && owned.value() == QDBusConnectionInterface::ServiceRegistered) {
            // The application id too, which the desktop's D-Bus activation calls; the program of
            // another settings folder may have it already, and that is no fault.
            names->registerService(QString::fromLatin1(kApplicationId), QDBusConnectionInterface::DontQueueService,
                                   QDBusConnectionInterface::DontAllowReplacement);
            return Start::First;
        }
        m_bus.unregisterObject(QString::fromLatin1(kObjectPath));
        delete m_adaptor;
        m_adaptor = nullptr;
        if (!owned.isValid())
            return startOnSocket(uris);  // a bus that hands out no names is as good as none

        QDBusMessage call =
            QDBusMessage::createMethodCall(name, QString::fromLatin1(kObjectPath), kInterface,
                                           uris.isEmpty() ? QStringLiteral("Activate") : QStringLiteral("Open"));
        if (!uris.isEmpty())
            call << uris;
        call << QVariantMap();
        const QDBusMessage reply = m_bus.call(call, QDBus::Block, kHandOverMilliseconds);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return Start::HandedOver;
        if (names->isServiceRegistered(name).value())
            return Start::HandedOver;  // there, but stuck: a second program would share its files
    }
    return Start::Alone;
}

namespace {

// The socket's address, or nothing when the path is too long for one.
std::optional<sockaddr_un> socketAddress(const QString& path)
{
    const QByteArray bytes = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (bytes.size() >= qsizetype(sizeof(address.sun_path)))
        return std::nullopt;
    std::memcpy(address.sun_path, bytes.constData(), std::size_t(bytes.size()));
    return address;
}

bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, std::size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

}  // namespace

// Plain local sockets rather than QtNetwork: the library would cost every start-up its load,
// for the few bytes a second start sends.
SingleInstance::Start SingleInstance::startOnSocket(const QStringList& uris)
{
    if (m_runtimeFolder.isEmpty() || !privateFolder(m_runtimeFolder))
        return Start::Alone;
    const QString path = socketPath(m_runtimeFolder, m_key);
    const std::optional<sockaddr_un> address = socketAddress(path);
    if (!address)
        return Start::Alone;

    const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (client < 0)
        return Start::Alone;
    if (::connect(client, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) == 0) {
        QByteArray request;
        QDataStream out(&request, QIODevice::WriteOnly);
        out << (uris.isEmpty() ? QStringList{QStringLiteral("Activate")} : QStringList{QStringLiteral("Open")} + uris);
        const bool sent = writeAll(client, request);
        ::close(client);
        return sent ? Start::HandedOver : Start::Alone;
    }
    ::close(client);

    m_listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_listenFd < 0)
        return Start::Alone;
    const QByteArray file = QFile::encodeName(path);
    const auto bindIt = [&] {
        return ::bind(m_listenFd, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) == 0;
    };
    // Nobody answered on it: the socket of a program that ended without removing it.
    if (!bindIt() && !(errno == EADDRINUSE && ::unlink(file.constData()) == 0 && bindIt())) {
        ::close(m_listenFd);
        m_listenFd = -1;
        return Start::Alone;
    }
    m_socketFile = file;
    // Only this user may connect; the folder is the user's alone as well.
    ::chmod(file.constData(), S_IRUSR | S_IWUSR);
    if (::listen(m_listenFd, 8) != 0) {
        ::close(m_listenFd);
        m_listenFd = -1;
        return Start::Alone;
    }
    auto* listener = new QSocketNotifier(m_listenFd, QSocketNotifier::Read, this);
    connect(listener, &QSocketNotifier::activated, this, &SingleInstance::acceptSocketClients);
    return Start::First;
}

void SingleInstance::acceptSocketClients()
{
    for (;;) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return;
        auto* reader = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        auto received = std::make_shared<QByteArray>();
        connect(reader, &QSocketNotifier::activated, this, [this, reader, fd, received] {
            char buffer[4096];
            ssize_t n;
            while ((n = ::read(fd, buffer, sizeof(buffer))) > 0) {
                received->append(buffer, n);
                if (received->size() > kLongestRequest)
                    break;
            }
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                return;  // more to come
            // The sender has finished (or sent more than any start sends, or failed).
            reader->setEnabled(false);
            reader->deleteLater();
            ::close(fd);
            if (n == 0 && received->size() <= kLongestRequest)
                deliverRequest(*received);
        });
    }
}

void SingleInstance::deliverRequest(const QByteArray& bytes)
{
    QDataStream in(bytes);
    QStringList request;
    in >> request;
    if (in.status() != QDataStream::Ok || request.isEmpty())
        return;
    const QString what = request.takeFirst();
    if (what == QLatin1String("Open"))
        deliverOpen(request);
    else if (what == QLatin1String("Activate"))
        deliverActivate();
}

// Each is handed on from the event loop, after the call has been answered: what the window does
// with it may ask the player, and the start that sent it must not wait for that.
void SingleInstance::deliverActivate()
{
    QMetaObject::invokeMethod(this, &SingleInstance::activateRequested, Qt::QueuedConnection);
}

void SingleInstance::deliverOpen(const QStringList& uris)
{
    QStringList files;
    for (const QString& uri : uris) {
        const QUrl url(uri);
        // Only files of this computer: a remote address is nothing the program can load.
        if (url.isLocalFile())
            files << url.toLocalFile();
    }
    if (files.isEmpty()) {
        deliverActivate();
        return;
    }
    QMetaObject::invokeMethod(
        this, [this, files] { emit openRequested(files); }, Qt::QueuedConnection);
}

void SingleInstance::deliverAction(const QString& name)
{
    QMetaObject::invokeMethod(
        this, [this, name] { emit actionRequested(name); }, Qt::QueuedConnection);
}

}  // namespace kestrin::instance
