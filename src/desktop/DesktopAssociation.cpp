/*
 * Builds the MIME package, desktop entry and optional icons that tie saved games to the program,
 * then installs them under a data folder. The builders only produce bytes paired with relative
 * paths; disk access is left to ensureAssociation, which compares each file with what is there,
 * replaces those that differ and runs the cache tools only after a successful write. Because the
 * comparison is byte for byte, the same inputs must give the same bytes, or files would be
 * rewritten on each call.
 */
#include "desktop/DesktopAssociation.h"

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
                                   "Icon=kestrin\n"
                                   "Terminal=false\n"
                                   "Categories=Game;BoardGame;\n"
                                   "MimeType=application/x-kestrin-game;\n");
    // QString::arg replaces only numbered markers, so %f survives for the launcher to fill with
    // the chosen file.
    return entry.arg(quoteExecArgument(programPath)).toUtf8();
}

QList<AssociationFile> associationFiles(const QString& programPath, const QByteArray& appIconSvg,
                                        const QByteArray& mimeIconSvg)
{
    QList<AssociationFile> files{
        {QStringLiteral("mime/packages/kestrin.xml"), mimePackage()},
        {QStringLiteral("applications/kestrin.desktop"), desktopEntry(programPath)},
    };
    if (!appIconSvg.isEmpty())
        files.append({QStringLiteral("icons/hicolor/scalable/apps/kestrin.svg"), appIconSvg});
    if (!mimeIconSvg.isEmpty())
        files.append({QStringLiteral("icons/hicolor/scalable/mimetypes/application-x-kestrin-game.svg"), mimeIconSvg});
    return files;
}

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

void runQuietly(const QString& tool, const QStringList& args)
{
    const QString found = QStandardPaths::findExecutable(tool);
    if (found.isEmpty())
        return;
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(found, args);
    // Blocks the caller for up to ten seconds; a tool still running then is killed when the
    // QProcess is destroyed.
    process.waitForFinished(10000);
}

}  // namespace

QStringList ensureAssociation(const QString& dataHome, const QList<AssociationFile>& files, bool refreshCaches)
{
    QStringList written;
    const QDir base(dataHome);
    for (const AssociationFile& file : files) {
        const QString path = base.filePath(file.relativePath);
        // One file's failure only skips that file; the rest are still tried.
        if (sameContents(path, file.contents))
            continue;
        if (!QDir().mkpath(QFileInfo(path).absolutePath()))
            continue;
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly))
            continue;
        out.write(file.contents);
        // QSaveFile writes to a temporary file, and commit fails if an earlier write did, leaving
        // the old file in place and the path out of the result.
        if (out.commit())
            written.append(file.relativePath);
    }
    if (refreshCaches && !written.isEmpty()) {
        // The tools take the mime and applications folders themselves, which must stay the parents
        // of the paths set in associationFiles.
        runQuietly(QStringLiteral("update-mime-database"), {base.filePath(QStringLiteral("mime"))});
        runQuietly(QStringLiteral("update-desktop-database"), {base.filePath(QStringLiteral("applications"))});
    }
    return written;
}

}  // namespace kestrin::desktop
