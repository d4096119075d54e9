#include "window/app/FileTypeWriter.h"

#include "desktop/DesktopAssociation.h"
#include "game/Paths.h"
#include "window/app/Startup.h"

#include <settings/SettingsStore.h>

#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace kestrin::window {
namespace {

QByteArray resource(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

FileTypeWriter::FileTypeWriter(const QString& programFile, const QString& dataHome)
{
    const QFileInfo program(programFile);
    const std::string file =
        game::withTrailingSlash(program.absolutePath().toStdString()) + program.fileName().toStdString();
    // Made here, so that it takes the store's folder from the environment on this thread.
    auto store = std::make_shared<settings::SettingsStore>();
    // The store and the desktop's files each wait for the disk: side by side, the disk takes
    // their writes together.
    m_threads[0].reset(QThread::create([store, file]() mutable {
        store->writeFileType(file);
        // Closed here too: closing the store waits for the disk as well.
        store.reset();
    }));
    m_threads[1].reset(QThread::create([file, dataHome] {
        // What makes a file manager open saved games with this program.
        desktop::ensureAssociation(dataHome,
                                   desktop::associationFiles(QString::fromStdString(file),
                                                             resource(QStringLiteral(":/icons/board.svg")),
                                                             resource(QStringLiteral(":/icons/kestrin-game.svg"))),
                                   desktop::CacheRefresh::Background);
    }));
    for (const auto& thread : m_threads) {
        connect(thread.get(), &QThread::finished, this, [this] {
            if (++m_threadsDone == int(m_threads.size()))
                emit finished();
        });
        thread->start();
    }
}

FileTypeWriter::FileTypeWriter() : FileTypeWriter(programRealPath(), desktop::userDataHome()) {}

FileTypeWriter::~FileTypeWriter()
{
    for (const auto& thread : m_threads)
        thread->wait();
}

}  // namespace kestrin::window
