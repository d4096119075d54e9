#pragma once
/// Runs the network work of another MailService on a worker thread while the UI thread waits
/// in a local event loop: the window keeps repainting and timers keep ticking, and the caller
/// still sees one synchronous call. User input waits until the call returns, and a call made
/// while another one runs (from a timer) is refused with kServiceBusy instead of entering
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

    /// A plain read; while the worker runs it gives the value from before the call.
    int32_t sessionId() const override { return m_busy ? m_sessionBefore : m_inner->sessionId(); }
    void signOn() override;
    void signOff() override;
    void sendGame(const std::string& to, const std::string& subject, const std::string& body,
                  const std::string& filePath) override;
    std::vector<Reply> findReplies(const std::string& startTime) override;
    std::string fetchGameFile(const Reply& reply) override;
    void deleteReply(const Reply& reply) override;

    MailService& inner() { return *m_inner; }

private:
    /// Network work: on the worker, one call at a time.
    void offThread(const std::function<void()>& work);

    std::unique_ptr<MailService> m_inner;
    bool m_busy = false;
    int32_t m_sessionBefore = 0;
};

}  // namespace kestrin::mail
