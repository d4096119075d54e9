#include "mail/ui/OffThreadMailService.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <exception>

namespace kestrin::mail {

void runOffUiThread(const std::function<void()>& work) {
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
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    worker->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker->wait();
    if (failure)
        std::rethrow_exception(failure);
}

OffThreadMailService::OffThreadMailService(std::unique_ptr<MailService> inner) : m_inner(std::move(inner)) {}

OffThreadMailService::~OffThreadMailService() = default;

void OffThreadMailService::offThread(const std::function<void()>& work) const {
    if (m_busy)
        throw MailError(kGeneralFailure, "The mail service is still busy with the previous operation.");
    m_before = {m_inner->sessionId(), m_inner->messagesSessionId(), m_inner->messageCount(),
                m_inner->messageIndex()};
    m_busy = true;
    try {
        runOffUiThread(work);
    } catch (...) {
        m_busy = false;
        throw;
    }
    m_busy = false;
}

void OffThreadMailService::here(const std::function<void()>& work) const {
    if (m_busy)
        throw MailError(kGeneralFailure, "The mail service is still busy with the previous operation.");
    work();
}

void OffThreadMailService::signOn() { offThread([this] { m_inner->signOn(); }); }
void OffThreadMailService::signOff() { offThread([this] { m_inner->signOff(); }); }
void OffThreadMailService::setMessagesSessionId(int32_t id) { here([&] { m_inner->setMessagesSessionId(id); }); }
void OffThreadMailService::compose() { here([this] { m_inner->compose(); }); }
void OffThreadMailService::setSubject(const std::string& s) { here([&] { m_inner->setSubject(s); }); }
std::string OffThreadMailService::subject() const {
    std::string out;
    offThread([&] { out = m_inner->subject(); });
    return out;
}
void OffThreadMailService::setNoteText(const std::string& t) { here([&] { m_inner->setNoteText(t); }); }
std::string OffThreadMailService::noteText() const {
    std::string out;
    offThread([&] { out = m_inner->noteText(); });
    return out;
}
void OffThreadMailService::setRecipientAddress(const std::string& a) { here([&] { m_inner->setRecipientAddress(a); }); }
void OffThreadMailService::setRecipientType(int16_t t) { here([&] { m_inner->setRecipientType(t); }); }
void OffThreadMailService::resolveName() { here([this] { m_inner->resolveName(); }); }
void OffThreadMailService::setAttachmentType(int16_t t) { here([&] { m_inner->setAttachmentType(t); }); }
void OffThreadMailService::setAttachmentIndex(int32_t i) { here([&] { m_inner->setAttachmentIndex(i); }); }
void OffThreadMailService::setAttachmentName(const std::string& n) { here([&] { m_inner->setAttachmentName(n); }); }
void OffThreadMailService::setAttachmentPathName(const std::string& p) {
    here([&] { m_inner->setAttachmentPathName(p); });
}
std::string OffThreadMailService::attachmentPathName() const {
    std::string out;
    offThread([&] { out = m_inner->attachmentPathName(); });
    return out;
}
void OffThreadMailService::setAttachmentPosition(int32_t p) { here([&] { m_inner->setAttachmentPosition(p); }); }
void OffThreadMailService::send() { offThread([this] { m_inner->send(); }); }
void OffThreadMailService::setFetchSubjectFilter(const std::string& t) {
    here([&] { m_inner->setFetchSubjectFilter(t); });
}
void OffThreadMailService::fetch() { offThread([this] { m_inner->fetch(); }); }
void OffThreadMailService::setMessageIndex(int32_t i) { here([&] { m_inner->setMessageIndex(i); }); }
void OffThreadMailService::deleteMessage(int16_t w) { offThread([&] { m_inner->deleteMessage(w); }); }

}  // namespace kestrin::mail
