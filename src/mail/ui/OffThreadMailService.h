#pragma once
/// Runs the network work of another MailService on a worker thread while the UI thread waits
/// in a local event loop: the window keeps repainting and timers keep ticking, and the caller
/// still sees one synchronous call. User input waits until the call returns, and a call made
/// while another one runs (from a timer) is refused with kGeneralFailure instead of entering
/// the service twice.

#include "mail/MailService.h"

#include <functional>
#include <memory>

namespace kestrin::mail {

/// Runs `work` on a worker thread and returns when it has finished, processing the UI
/// thread's events meanwhile; rethrows what `work` threw.
void runOffUiThread(const std::function<void()>& work);

class OffThreadMailService : public MailService {
public:
    explicit OffThreadMailService(std::unique_ptr<MailService> inner);
    ~OffThreadMailService() override;

    // Plain reads; while the worker runs they give the values from before the call.
    int32_t sessionId() const override { return m_busy ? m_before.sessionId : m_inner->sessionId(); }
    void signOn() override;
    void signOff() override;
    int32_t messagesSessionId() const override {
        return m_busy ? m_before.messagesSessionId : m_inner->messagesSessionId();
    }
    void setMessagesSessionId(int32_t id) override;
    void compose() override;
    void setSubject(const std::string& subject) override;
    std::string subject() const override;
    void setNoteText(const std::string& text) override;
    std::string noteText() const override;
    void setRecipientAddress(const std::string& address) override;
    void setRecipientType(int16_t type) override;
    void resolveName() override;
    void setAttachmentType(int16_t type) override;
    void setAttachmentIndex(int32_t index) override;
    void setAttachmentName(const std::string& name) override;
    void setAttachmentPathName(const std::string& path) override;
    std::string attachmentPathName() const override;
    void setAttachmentPosition(int32_t position) override;
    void send() override;
    void setFetchSubjectFilter(const std::string& text) override;
    void fetch() override;
    int32_t messageCount() const override { return m_busy ? m_before.messageCount : m_inner->messageCount(); }
    void setMessageIndex(int32_t index) override;
    int32_t messageIndex() const override { return m_busy ? m_before.messageIndex : m_inner->messageIndex(); }
    void deleteMessage(int16_t what = 0) override;

    MailService& inner() { return *m_inner; }

private:
    /// Network work: on the worker, one call at a time.
    void offThread(const std::function<void()>& work) const;
    /// Quick work: here, but never while the worker is using the service.
    void here(const std::function<void()>& work) const;

    std::unique_ptr<MailService> m_inner;
    mutable bool m_busy = false;
    mutable struct {
        int32_t sessionId = 0, messagesSessionId = 0, messageCount = 0, messageIndex = 0;
    } m_before;
};

}  // namespace kestrin::mail
