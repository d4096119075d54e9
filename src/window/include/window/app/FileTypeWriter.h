#pragma once
/// The saved-game file type, written beside the start on a thread of its own.

#include <QObject>
#include <QString>

#include <array>
#include <memory>

class QThread;

namespace kestrin::window {

/// Writes the saved-game file type for `programFile`: the four entries through a settings store
/// of its own, and the desktop's association in `dataHome`, then brings the desktop's caches
/// up to date. A first start makes the store and the desktop's files then, waiting for the disk
/// and starting two helper programs, so it runs on a thread of its own while the window is
/// built and shown. The store's folder is taken as the writer is made; it waits for its thread
/// when it goes.
class FileTypeWriter : public QObject {
    Q_OBJECT
public:
    FileTypeWriter(const QString& programFile, const QString& dataHome);
    /// For this program as the desktop starts it, in the user's data folder.
    FileTypeWriter();
    ~FileTypeWriter() override;

    /// Whether everything has been written (as far as the store and the folder allow).
    bool isFinished() const { return m_threadsDone == int(m_threads.size()); }

signals:
    /// Everything has been written; told through the event loop of the thread that made it.
    void finished();

private:
    std::array<std::unique_ptr<QThread>, 2> m_threads;  // the store's and the desktop's
    int m_threadsDone = 0;
};

}  // namespace kestrin::window
