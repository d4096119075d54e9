#include "mail/ui/Keyring.h"

#include <QCoreApplication>
#include <QThread>
#include <qt6keychain/keychain.h>

namespace kestrin::mail {

namespace {

const QString kKeyringService = QStringLiteral("Kestrin' mail");

QThread* g_keyringThread = nullptr;

/// The thread every keyring job lives on, started at the first call and ended with the
/// application. libsecret answers through the GLib main context of the thread that asked,
/// which Qt's event loop on this thread runs, whatever the UI thread is doing.
QThread* keyringThread()
{
    if (!g_keyringThread) {
        g_keyringThread = new QThread;
        g_keyringThread->setObjectName(QStringLiteral("keyring"));
        g_keyringThread->start();
        // A call still unanswered then is left to end with the process.
        qAddPostRoutine([] {
            g_keyringThread->quit();
            g_keyringThread->wait();
            delete g_keyringThread;
            g_keyringThread = nullptr;
        });
    }
    return g_keyringThread;
}

}  // namespace

std::optional<KeyringAnswer> KeyringCall::answer() const
{
    const std::lock_guard lock(m_mutex);
    return m_answer;
}

std::optional<KeyringAnswer> KeyringCall::answerWithin(std::chrono::milliseconds limit) const
{
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, limit, [this] { return m_answer.has_value(); });
    return m_answer;
}

void KeyringCall::whenAnswered(QObject* receiver, std::function<void(const KeyringAnswer&)> done)
{
    // Connected first, then checked: an answer that comes in between is seen by one of the two.
    auto once = std::make_shared<bool>(false);
    auto run = [call = weak_from_this(), once, done] {
        const auto self = call.lock();
        if (*once || !self)
            return;
        if (const auto given = self->answer()) {
            *once = true;
            done(*given);
        }
    };
    connect(this, &KeyringCall::answered, receiver, run, Qt::QueuedConnection);
    QMetaObject::invokeMethod(receiver, run, Qt::QueuedConnection);
}

void KeyringCall::give(KeyringAnswer given)
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_answer)
            return;
        m_answer = std::move(given);
    }
    m_changed.notify_all();
    emit answered();
}

std::shared_ptr<KeyringCall> KeyringCall::read(const std::string& user) { return start(Kind::Read, user, {}); }

std::shared_ptr<KeyringCall> KeyringCall::store(const std::string& user, const std::string& password)
{
    return start(Kind::Store, user, password);
}

std::shared_ptr<KeyringCall> KeyringCall::start(Kind kind, const std::string& user, const std::string& password)
{
    // Deleted on its own thread, wherever the last owner lets go of it.
    std::shared_ptr<KeyringCall> call(new KeyringCall, [](KeyringCall* c) { c->deleteLater(); });
    if (!QCoreApplication::instance()) {
        call->give({false, {}, "there is no desktop keyring here"});
        return call;
    }
    QThread* thread = keyringThread();
    call->moveToThread(thread);

    QKeychain::Job* job = nullptr;
    if (kind == Kind::Read) {
        job = new QKeychain::ReadPasswordJob(kKeyringService);
    } else {
        auto* write = new QKeychain::WritePasswordJob(kKeyringService);
        write->setTextData(QString::fromStdString(password));
        job = write;
    }
    job->setKey(QString::fromStdString(user));
    job->setAutoDelete(true);  // after its answer, and never before
    job->moveToThread(thread);
    // The job keeps the call alive until it answers.
    QObject::connect(job, &QKeychain::Job::finished, job, [call, kind](QKeychain::Job* done) {
        KeyringAnswer given;
        given.ok = done->error() == QKeychain::NoError;
        if (given.ok && kind == Kind::Read)
            given.password = static_cast<QKeychain::ReadPasswordJob*>(done)->textData().toStdString();
        if (!given.ok && done->error() != QKeychain::EntryNotFound)
            given.why = done->errorString().isEmpty() ? std::string("the desktop keyring failed")
                                                      : done->errorString().toStdString();
        call->give(std::move(given));
    });
    QMetaObject::invokeMethod(
        job, [job] { job->start(); }, Qt::QueuedConnection);
    return call;
}

}  // namespace kestrin::mail
