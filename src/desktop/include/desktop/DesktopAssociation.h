#pragma once
/// Makes saved games (*.kgm) open in Kestrin' from a file manager: a shared-mime-info type
/// and a desktop entry in the user's XDG data folder. They are rewritten only when they are
/// missing or differ, so start-up normally writes nothing.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kestrin::desktop {

inline constexpr char kMimeType[] = "application/x-kestrin-game";
/// The desktop's id of the program: its desktop entry's and its D-Bus service's name.
inline constexpr char kApplicationId[] = "org.ambrel.Kestrin";

/// The files of the association, as paths relative to the XDG data folder and their bytes.
struct AssociationFile {
    QString relativePath;
    QByteArray contents;
};

/// The shared-mime-info package for *.kgm.
QByteArray mimePackage();
/// The desktop entry that starts `programPath` with the chosen file.
QByteArray desktopEntry(const QString& programPath);
/// The session bus's service file that starts `programPath` when the desktop calls the
/// program by its application id (the desktop entry is D-Bus activatable).
QByteArray dbusService(const QString& programPath);
/// Files an older program wrote that the association no longer has; removed when found.
QStringList retiredAssociationFiles();
/// A program path quoted as a desktop entry's Exec key needs it (spaces, quotes, "%").
QString quoteExecArgument(const QString& path);

/// Everything the association consists of, icons included (SVG bytes may be empty: then no
/// icon file is written).
QList<AssociationFile> associationFiles(const QString& programPath, const QByteArray& appIconSvg,
                                        const QByteArray& mimeIconSvg);

/// The user's XDG data folder ($XDG_DATA_HOME, else ~/.local/share).
QString userDataHome();

/// How the desktop's MIME and application caches are brought up to date after a write.
enum class CacheRefresh {
    None,
    Wait,        ///< the tools have run when the call returns
    Background,  ///< the tools are started and left to run: the caller goes on at once
};

/// Writes each file under `dataHome` that is missing or different (atomically) and, when
/// anything was written, refreshes the desktop's MIME and application caches if the tools
/// are installed. Returns the relative paths written; failures leave the program running.
QStringList ensureAssociation(const QString& dataHome, const QList<AssociationFile>& files,
                              CacheRefresh refresh = CacheRefresh::Wait);

}  // namespace kestrin::desktop
