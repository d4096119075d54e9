// The saved-game file type, written on a thread of its own beside the start.

#include "window/app/FileTypeWriter.h"

#include <hivekeep/Registry.h>

#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace kestrin::window {
namespace {

// Into the folders of the moment the writer was made, though the environment moves on at once
// (as tests move to folders of their own); whether it was waited for or went first, everything
// is written once it has gone.
TEST(FileTypeWriter, WritesIntoTheFoldersItWasMadeWithAndHasWrittenEverythingOnceGone)
{
    for (const bool waited : {true, false}) {
        SCOPED_TRACE(waited ? "waited for" : "gone at once");
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
        {
            FileTypeWriter writer(QStringLiteral("/opt/kestrin/bin/kestrin"), dir.filePath(QStringLiteral("data")));
            QSignalSpy finished(&writer, &FileTypeWriter::finished);
            qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("later")).toUtf8());
            if (waited) {
                ASSERT_TRUE(finished.wait(5000));
                EXPECT_TRUE(writer.isFinished());
            }
        }
        qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
        hivekeep::Registry direct;
        EXPECT_EQ(direct.GetSetting(hivekeep::RootKeys::HKEY_CLASSES_ROOT, "Kestrin'\\Shell\\open\\command", ""),
                  hivekeep::Variant(std::string("/opt/kestrin/bin/kestrin %1")));
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("later"))));
        EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("data/applications/org.ambrel.Kestrin.desktop"))));
    }
}

}  // namespace
}  // namespace kestrin::window
