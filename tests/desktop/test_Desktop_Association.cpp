/*
 * Checks the desktop integration by letting it write into a temporary data folder and reading the
 * results back. associationFiles builds the set of files for a program path, and ensureAssociation
 * brings the folder into line with that set and returns the relative paths it changed, which most
 * tests compare. Tests not concerned with the MIME cache pass CacheRefresh::None. Those that need
 * an external desktop tool skip themselves where it is not installed.
 */
#include "desktop/DesktopAssociation.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace kestrin::desktop;

namespace {

// A file that cannot be opened reads as empty, so a missing file fails a comparison or keeps a
// poll waiting instead of stopping the test.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(DesktopAssociation, ExecArgumentQuoting)
{
    struct Case {
        const char* path;
        const char* exec;
    };
    // A space, a dollar sign or a double quote puts the whole path in quotes, while a percent sign
    // is only doubled. Inside the quotes the escaping backslash is itself doubled, because a
    // desktop entry unescapes its string values before Exec is split: a$b stands in the file as a,
    // two backslashes, $b.
    const Case cases[] = {
        {"/usr/bin/kestrin", "/usr/bin/kestrin"},           {"/opt/my games/kestrin", "\"/opt/my games/kestrin\""},
        {"/opt/100%/kestrin", "/opt/100%%/kestrin"},        {"/opt/a$b/kestrin", "\"/opt/a\\\\$b/kestrin\""},
        {"/opt/q\"x/kestrin", "\"/opt/q\\\\\"x/kestrin\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(quoteExecArgument(QString::fromUtf8(c.path)).toStdString(), c.exec) << c.path;
}

TEST(DesktopAssociation, FilesAreValidForTheDesktopTools)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The space in the path makes the validator see a quoted Exec line.
    const auto files = associationFiles(QStringLiteral("/opt/my games/kestrin"), {}, {});
    ensureAssociation(dir.path(), files, CacheRefresh::None);

    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (validator.isEmpty())
        GTEST_SKIP() << "desktop-file-validate is not installed";
    QProcess p;
    p.start(validator, {dir.filePath(QStringLiteral("applications/org.ambrel.Kestrin.desktop"))});
    // Also false when the validator could not be started, so the exit code is read only after a
    // real run.
    ASSERT_TRUE(p.waitForFinished());
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardOutput().toStdString();
}

TEST(DesktopAssociation, WrittenOnceAndOnlyWhenDifferent)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray icon = "<svg xmlns=\"http://www.w3.org/2000/svg\"/>";
    auto files = associationFiles(QStringLiteral("/usr/bin/kestrin"), icon, icon);

    EXPECT_EQ(ensureAssociation(dir.path(), files, CacheRefresh::None).size(), 5);
    // The same set again finds equal contents on disk, so nothing is reported.
    EXPECT_TRUE(ensureAssociation(dir.path(), files, CacheRefresh::None).isEmpty());

    // The program moved: the desktop entry and the bus's service file change.
    files = associationFiles(QStringLiteral("/usr/local/bin/kestrin"), icon, icon);
    // QStringList equality includes order: the desktop entry must be reported before the service
    // file.
    EXPECT_EQ(ensureAssociation(dir.path(), files, CacheRefresh::None),
              (QStringList{QStringLiteral("applications/org.ambrel.Kestrin.desktop"),
                           QStringLiteral("dbus-1/services/org.ambrel.Kestrin.service")}));
    EXPECT_TRUE(readAll(dir.filePath(QStringLiteral("applications/org.ambrel.Kestrin.desktop")))
                    .contains("Exec=/usr/local/bin/kestrin %f\n"));
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("dbus-1/services/org.ambrel.Kestrin.service"))),
              "[D-BUS Service]\nName=org.ambrel.Kestrin\nExec=/usr/local/bin/kestrin\n");

    // A file mended by hand (or damaged) is put right again.
    QFile mime(dir.filePath(QStringLiteral("mime/packages/kestrin.xml")));
    ASSERT_TRUE(mime.open(QIODevice::WriteOnly | QIODevice::Truncate));
    mime.write("garbage");
    // Closing flushes the bytes, so the next call finds the damaged contents on disk.
    mime.close();
    EXPECT_EQ(ensureAssociation(dir.path(), files, CacheRefresh::None),
              QStringList{QStringLiteral("mime/packages/kestrin.xml")});
    EXPECT_EQ(readAll(mime.fileName()), mimePackage());
}

// The desktop starts the program by its application id, over the bus, with a file or without.
TEST(DesktopAssociation, TheEntryIsActivatedOverTheBusByTheProgramsServiceFile)
{
    // Unlike the desktop entry's Exec, a bus service file takes a single backslash before a quote
    // or dollar sign within the quoted path.
    const struct {
        QString program;
        QByteArray exec;
    } cases[] = {
        {QStringLiteral("/usr/bin/kestrin"), "Exec=/usr/bin/kestrin\n"},
        {QStringLiteral("/opt/my games/kestrin"), "Exec=\"/opt/my games/kestrin\"\n"},
        {QStringLiteral("/opt/a\"b$c/kestrin"), "Exec=\"/opt/a\\\"b\\$c/kestrin\"\n"},
    };
    for (const auto& c : cases) {
        const QByteArray service = dbusService(c.program);
        EXPECT_TRUE(service.startsWith("[D-BUS Service]\nName=org.ambrel.Kestrin\n")) << service.toStdString();
        EXPECT_TRUE(service.endsWith(c.exec)) << service.toStdString();
    }
    // The leading line break ties the match to a whole line.
    EXPECT_TRUE(desktopEntry(QStringLiteral("/usr/bin/kestrin")).contains("\nDBusActivatable=true\n"));
}

// The entry's old name goes, so that the menus do not show the game twice.
TEST(DesktopAssociation, TheEntryOfItsOldNameIsRemoved)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // QFile::open does not create parent folders, so this one has to exist first.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("applications")));
    QFile old(dir.filePath(QStringLiteral("applications/kestrin.desktop")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("[Desktop Entry]\nType=Application\nName=Kestrin'\nExec=/usr/bin/kestrin %f\n");
    old.close();

    const QStringList written =
        ensureAssociation(dir.path(), associationFiles(QStringLiteral("/usr/bin/kestrin"), {}, {}), CacheRefresh::None);
    // A removal is reported in the same list as the files written.
    EXPECT_TRUE(written.contains(QStringLiteral("applications/kestrin.desktop")));
    EXPECT_FALSE(QFile::exists(old.fileName()));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("applications/org.ambrel.Kestrin.desktop"))));
}

TEST(DesktopAssociation, UnwritableDataFolderWritesNothingAndDoesNotFail)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A plain file where the data folder should be: nothing can be created below it.
    const QString blocked = dir.filePath(QStringLiteral("not-a-folder"));
    QFile f(blocked);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_TRUE(
        ensureAssociation(blocked, associationFiles(QStringLiteral("/usr/bin/kestrin"), {}, {}), CacheRefresh::None)
            .isEmpty());
}

// Waited for, the compiled glob list names our type for *.kgm when the call returns; left to
// run beside the program, it does so soon after.
TEST(DesktopAssociation, MimeDatabaseLearnsTheGameFileType)
{
    const QString updater = QStandardPaths::findExecutable(QStringLiteral("update-mime-database"));
    if (updater.isEmpty())
        GTEST_SKIP() << "update-mime-database is not installed";
    for (const CacheRefresh refresh : {CacheRefresh::Wait, CacheRefresh::Background}) {
        // A new folder for each mode, so the background pass cannot find the glob list left by the
        // waiting one.
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        ensureAssociation(dir.path(), associationFiles(QStringLiteral("/usr/bin/kestrin"), {}, {}), refresh);
        // Reads the file anew at each call, since the updater may write it between two polls.
        const auto known = [&] {
            return readAll(dir.filePath(QStringLiteral("mime/globs2"))).contains("application/x-kestrin-game:*.kgm");
        };
        if (refresh == CacheRefresh::Background) {
            // The background run has no completion signal here, so the test polls every 20 ms for
            // up to 20 seconds; the waiting mode gets no such grace and is checked at once.
            QDeadlineTimer within(20000);
            while (!known() && !within.hasExpired())
                QThread::msleep(20);
        }
        EXPECT_TRUE(known()) << (refresh == CacheRefresh::Wait ? "waited for" : "in the background");
    }
}
