/*
 * Runs the blocking calls of a mail service one after another on a worker thread and reports each
 * outcome as a signal on the runner's own thread. Each request passes through queue(), which posts
 * the work to an object living on the worker; the result comes back as a posted call to answer().
 * Requests are therefore answered in the order they were asked. A failure ends only its own
 * operation: those queued behind it still run.
 */
#include "mail/MailRunner.h"

#include <exception>
#include <memory>
#include <string>
#include <utility>

namespace kestrin::mail {

// The context object has no parent, since Qt refuses to move an object with a parent to another
// thread.
MailRunner::MailRunner(MailService& service, QObject* parent)
    : QObject(parent), m_service(service), m_workerContext(std::make_unique<QObject>()),
      m_sessionId(service.sessionId())
{
    m_worker.setObjectName(QStringLiteral("mail"));
    m_workerContext->moveToThread(&m_worker);
    m_worker.start();
}

MailRunner::~MailRunner()
{
    // quit() does not interrupt an operation under way, so wait() blocks until that call into the
    // service returns.
    m_worker.quit();
    m_worker.wait();
    // The thread has ended: its context goes with whatever was still queued to it.
    m_workerContext.reset();
}

void MailRunner::queue(Operation operation, std::function<void()> work, std::function<void()> done)
{
    // Raised on asking and lowered in answer(), so it also counts operations still waiting their
    // turn.
    ++m_pending;
    QMetaObject::invokeMethod(
        m_workerContext.get(),
        [this, operation, work = std::move(work), done = std::move(done)] {
            // Zero means success to answer(); an exception must be turned into a number here, as
            // it may not escape into the worker's event loop.
            int number = 0;
            QString reason;
            try {
                work();
            } catch (const MailError& e) {
                number = e.number();
                reason = QString::fromStdString(e.description());
            } catch (const std::exception& e) {
                number = kGeneralFailure;
                reason = QString::fromUtf8(e.what());
            }
            // Read on the worker before the next operation can change it; the runner's thread then
            // uses this copy.
            const int32_t session = m_service.sessionId();
            // Posted to the runner's thread; dropped if the runner is gone by then.
            QMetaObject::invokeMethod(
                this,
                [this, operation, session, number, reason, done] { answer(operation, session, number, reason, done); },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void MailRunner::answer(Operation operation, int32_t sessionId, int number, const QString& reason,
                        const std::function<void()>& done)
{
    // The state is up to date before anyone hears of the outcome, so that a continuation sees
    // the runner as the answer left it.
    --m_pending;
    m_sessionId = sessionId;
    if (operation == Operation::SendGame)
        ++m_sendsAnswered;
    if (number != 0)
        emit failed(operation, number, reason);
    else
        done();
}

void MailRunner::signOn()
{
    std::function<void()> network;
    // Without a session, prepareSignOn() runs at once on the calling thread, and only the function
    // it returns goes to the worker.
    if (m_sessionId != 0) {
        network = [this] { m_service.signOn(); };
    } else {
        try {
            network = m_service.prepareSignOn();
        } catch (const MailError& e) {
            // Answered in its turn like any other failure: after what was asked before it.
            network = [e] { throw e; };
        }
    }
    queue(Operation::SignOn, std::move(network), [this] { emit signedOn(); });
}

quint64 MailRunner::sendGame(const QString& to, const QString& subject, const QString& body, const QString& filePath)
{
    queue(
        Operation::SendGame,
        [this, to = to.toStdString(), subject = subject.toStdString(), body = body.toStdString(),
         filePath = filePath.toStdString()] { m_service.sendGame(to, subject, body, filePath); },
        [this] { emit sent(); });
    // The send's number: the third call returns 3, and that mail has been answered, sent or
    // failed, once m_sendsAnswered reaches 3.
    return ++m_sendsAsked;
}

void MailRunner::findReplies(const QString& startTime)
{
    // Shared by both lambdas: the worker fills it before the answer is posted, so the two threads
    // never use it at once.
    auto found = std::make_shared<std::vector<Reply>>();
    queue(
        Operation::FindReplies, [this, found, text = startTime.toStdString()] { *found = m_service.findReplies(text); },
        [this, found] { emit repliesFound(*found); });
}

void MailRunner::fetchGameFile(const Reply& reply)
{
    auto path = std::make_shared<std::string>();
    queue(
        Operation::FetchGameFile, [this, path, reply] { *path = m_service.fetchGameFile(reply); },
        [this, path, reply] { emit fetched(reply, QString::fromStdString(*path)); });
}

void MailRunner::deleteReply(const Reply& reply)
{
    queue(
        Operation::DeleteReply, [this, reply] { m_service.deleteReply(reply); },
        [this, reply] { emit deleted(reply); });
}

void MailRunner::signOff()
{
    queue(
        Operation::SignOff, [this] { m_service.signOff(); }, [this] { emit signedOff(); });
}

void MailRunner::findChallenges()
{
    auto found = std::make_shared<std::vector<FoundChallenge>>();
    queue(
        Operation::FindChallenges, [this, found] { *found = m_service.findChallenges(); },
        [this, found] { emit challengesFound(*found); });
}

void MailRunner::findDeclines(const QString& startTime)
{
    auto found = std::make_shared<std::vector<Reply>>();
    // The start time goes back with the result, so a receiver can tell which game the declines
    // belong to.
    queue(
        Operation::FindDeclines,
        [this, found, text = startTime.toStdString()] { *found = m_service.findDeclines(text); },
        [this, found, startTime] { emit declinesFound(startTime, *found); });
}

}  // namespace kestrin::mail
