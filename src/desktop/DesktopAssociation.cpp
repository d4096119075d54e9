#include "desktop/DesktopAssociation.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

namespace kestrin::desktop {

QByteArray mimePackage()
{
    // The type name must match MimeType in desktopEntry and kMimeType in the header, and the icon
    // name must match the SVG's base name in associationFiles.
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                             "  <mime-type type=\"application/x-kestrin-game\">\n"
                             "    <comment>Kestrin' Save Game</comment>\n"
                             "    <icon name=\"application-x-kestrin-game\"/>\n"
                             "    <glob pattern=\"*.kgm\"/>\n"
                             "  </mime-type>\n"
                             "</mime-info>\n");
}

QString quoteExecArgument(const QString& path)
{
    // Desktop entries read Exec in two passes: "%" is a field code unless doubled, and an
    // argument with reserved characters must be double-quoted with \ " ` $ escaped inside.
    QString arg = path;
    // The percent sign is not in the reserved set, so /opt/50%/k returns unquoted as /opt/50%%/k.
    arg.replace(QLatin1Char('%'), QStringLiteral("%%"));
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool needsQuotes = false;
    for (QChar c : arg)
        if (reserved.contains(c))
            needsQuotes = true;
    if (!needsQuotes)
        return arg;
    // Escaping comes first and doubling second: a$b becomes a\$b, then a\\$b, and a single
    // backslash in the path ends up as four.
    QString quoted;
    for (QChar c : arg) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    // The key's value is itself a string: a backslash in it is written doubled.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QByteArray desktopEntry(const QString& programPath)
{
    QString entry = QStringLiteral("[Desktop Entry]\n"
                                   "Type=Application\n"
                                   "Name=Kestrin'\n"
                                   "GenericName=Five in a Row\n"
                                   "Comment=Five in a row by mail, on one computer or against the computer\n"
                                   "Exec=%1 %f\n"
                                   "DBusActivatable=true\n"
                                   "Icon=kestrin\n"
                                   "Terminal=false\n"
                                   "Categories=Game;BoardGame;\n"
                                   "MimeType=application/x-kestrin-game;\n");
    return entry.arg(quoteExecArgument(programPath)).toUtf8();
}

QByteArray dbusService(const QString& programPath)
{
    // The bus reads Exec as a shell would: double quotes keep spaces, and a backslash keeps
    // the characters special inside them.
    QString exec = programPath;
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    if (std::any_of(exec.begin(), exec.end(), [](QChar c) { return reserved.contains(c); })) {
        QString quoted;
        for (QChar c : exec) {
            if (c == u'"' || c == u'\\' || c == u'$' || c == u'`')
                quoted += u'\\';
            quoted += c;
        }
        exec = u'"' + quoted + u'"';
    }
    return QStringLiteral("[D-BUS Service]\nName=%1\nExec=%2\n")
        .arg(QString::fromLatin1(kApplicationId), exec)
        .toUtf8();
}

QList<AssociationFile> associationFiles(const QString& programPath, const QByteArray& appIconSvg,
                                        const QByteArray& mimeIconSvg)
{
    QList<AssociationFile> files{
        {QStringLiteral("mime/packages/kestrin.xml"), mimePackage()},
        {QStringLiteral("applications/%1.desktop").arg(QString::fromLatin1(kApplicationId)), desktopEntry(programPath)},
        {QStringLiteral("dbus-1/services/%1.service").arg(QString::fromLatin1(kApplicationId)),
         dbusService(programPath)},
    };
    if (!appIconSvg.isEmpty())
        files.append({QStringLiteral("icons/hicolor/scalable/apps/kestrin.svg"), appIconSvg});
    if (!mimeIconSvg.isEmpty())
        files.append({QStringLiteral("icons/hicolor/scalable/mimetypes/application-x-kestrin-game.svg"), mimeIconSvg});
    return files;
}

QStringList retiredAssociationFiles() { return {QStringLiteral("applications/kestrin.desktop")}; }

QString userDataHome()
{
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored just like an unset one.
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return xdg;
    return QDir::homePath() + QStringLiteral("/.local/share");
}

namespace {

bool sameContents(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    // A file that is missing or unreadable counts as different, so the caller tries to write it.
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return file.size() == contents.size() && file.readAll() == contents;
}

// Starts `program` with `args` and leaves it running: a shell started for it starts it in the
// background and ends at once, so nothing of ours waits for the tool. The shell is spawned
// without a copy of this program (a fork of a large program stalls its other threads while
// its memory is marked to be copied), which matters while the window is being built beside.
void startLeftRunning(const QString& program, const QStringList& args)
{
    QList<QByteArray> words{QByteArrayLiteral("sh"), QByteArrayLiteral("-c"),
                            QByteArrayLiteral("\"$0\" \"$@\" >/dev/null &"), QFile::encodeName(program)};
    for (const QString& arg : args)
        words.append(QFile::encodeName(arg));
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    // A session of its own, as a detached program has: nothing of the caller's group reaches it.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSID);
    pid_t shell = 0;
    if (posix_spawn(&shell, "/bin/sh", nullptr, &attributes, argv.data(), environ) == 0)
        while (::waitpid(shell, nullptr, 0) < 0 && errno == EINTR) {
        }
    posix_spawnattr_destroy(&attributes);
}

void runQuietly(const QString& tool, const QStringList& args, CacheRefresh refresh)
{
    const QString found = QStandardPaths::findExecutable(tool);
    if (found.isEmpty())
        return;
    if (refresh == CacheRefresh::Background) {
        startLeftRunning(found, args);
        return;
    }
    QProcess process;
    process.setProgram(found);
    process.setArguments(args);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start();
    process.waitForFinished(10000);
}

}  // namespace

QStringList ensureAssociation(const QString& dataHome, const QList<AssociationFile>& files, CacheRefresh refresh)
{
    QStringList written;
    const QDir base(dataHome);
    // The entry's name before it was the application id: two entries would show twice in menus.
    for (const QString& retired : retiredAssociationFiles())
        if (QFile::exists(base.filePath(retired)) && QFile::remove(base.filePath(retired)))
            written.append(retired);
    for (const AssociationFile& file : files) {
        const QString path = base.filePath(file.relativePath);
        if (sameContents(path, file.contents))
            continue;
        if (!QDir().mkpath(QFileInfo(path).absolutePath()))
            continue;
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly))
            continue;
        out.write(file.contents);
        if (out.commit())
            written.append(file.relativePath);
    }
    if (refresh != CacheRefresh::None && !written.isEmpty()) {
        runQuietly(QStringLiteral("update-mime-database"), {base.filePath(QStringLiteral("mime"))}, refresh);
        runQuietly(QStringLiteral("update-desktop-database"), {base.filePath(QStringLiteral("applications"))}, refresh);
    }
    return written;
}

}  // namespace kestrin::desktop
