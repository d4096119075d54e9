/*
 * Makes slow mail calls look synchronous while the UI thread goes on handling events. Each
 * operation passes through offThread(), which refuses a second call with kServiceBusy, and then
 * runOffUiThread(), which runs the work on a worker and waits in a local event loop. Exceptions
 * from the worker are thrown again in the caller.
 */
#include "mail/ui/OffThreadMailService.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <exception>

namespace kestrin::mail {

void runOffUiThread(const std::function<void()>& work)
{
    if (!QCoreApplication::instance()) {
        work();  // no event loop to keep alive
        return;
    }
    std::exception_ptr failure;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    QEventLoop loop;
    // Queued, so that a worker finishing before exec() starts still ends the loop: the quit waits
    // in the event queue instead of being lost.
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    worker->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The finished signal comes shortly before the thread has really ended, and the QThread may be
    // destroyed only after that.
    worker->wait();
    if (failure)
        std::rethrow_exception(failure);
}

OffThreadMailService::OffThreadMailService(std::unique_ptr<MailService> inner) : m_inner(std::move(inner)) {}

OffThreadMailService::~OffThreadMailService() = default;

void OffThreadMailService::offThread(const std::function<void()>& work)
{
    // Timers still fire in the local loop and can call in here again.
    if (m_busy)
        throw MailError(kServiceBusy, "The mail service is still busy with the previous operation.");
    m_sessionBefore = m_inner->sessionId();
    m_busy = true;
    try {
        runOffUiThread(work);
    } catch (...) {
        // Cleared on failure too, or each later call would be refused.
        m_busy = false;
        throw;
    }
    m_busy = false;
}

void OffThreadMailService::signOn()
{
    offThread([this] { m_inner->signOn(); });
}
void OffThreadMailService::signOff()
{
    offThread([this] { m_inner->signOff(); });
}
void OffThreadMailService::sendGame(const std::string& to, const std::string& subject, const std::string& body,
                                    const std::string& filePath)
{
    offThread([&] { m_inner->sendGame(to, subject, body, filePath); });
}
std::vector<Reply> OffThreadMailService::findReplies(const std::string& startTime)
{
    std::vector<Reply> out;
    // Capturing the local by reference works because offThread() returns only after the work has
    // ended.
    offThread([&] { out = m_inner->findReplies(startTime); });
    return out;
}
std::string OffThreadMailService::fetchGameFile(const Reply& reply)
{
    std::string out;
    offThread([&] { out = m_inner->fetchGameFile(reply); });
    return out;
}
void OffThreadMailService::deleteReply(const Reply& reply)
{
    offThread([&] { m_inner->deleteReply(reply); });
}

}  // namespace kestrin::mail
