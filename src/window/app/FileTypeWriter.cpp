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
    m_thread.reset(QThread::create([store, file, dataHome]() mutable {
        store->writeFileType(file);
        // Closed here too: closing the store waits for the disk as well.
        store.reset();
        // What makes a file manager open saved games with this program.
        desktop::ensureAssociation(dataHome,
                                   desktop::associationFiles(QString::fromStdString(file),
                                                             resource(QStringLiteral(":/icons/board.svg")),
                                                             resource(QStringLiteral(":/icons/kestrin-game.svg"))),
                                   desktop::CacheRefresh::Background);
    }));
    connect(m_thread.get(), &QThread::finished, this, [this] {
        m_finished = true;
        emit finished();
    });
    m_thread->start();
}

FileTypeWriter::FileTypeWriter() : FileTypeWriter(programRealPath(), desktop::userDataHome()) {}

FileTypeWriter::~FileTypeWriter() { m_thread->wait(); }

}  // namespace kestrin::window
