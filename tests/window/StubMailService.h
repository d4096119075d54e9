#pragma once
// A mail service that keeps what it is given and answers with plain values, for the window
// flows whose tests need only a part of the service; tests override the calls they watch.

#include "mail/MailService.h"

#include <string>

namespace kestrin::window::testing {

class StubMailService : public mail::MailService {
public:
    std::string subjectText, note, recipient, attachmentPath;
    int32_t session = 0;

    int32_t sessionId() const override { return session; }
    void signOn() override { session = 7; }
    void signOff() override { session = 0; }
    void sendGame(const std::string& to, const std::string& subject, const std::string& body,
                  const std::string& filePath) override
    {
        recipient = to;
        subjectText = subject;
        note = body;
        attachmentPath = filePath;
    }
    std::vector<mail::Reply> findReplies(const std::string&) override { return {}; }
    std::string fetchGameFile(const mail::Reply&) override { return {}; }
    void deleteReply(const mail::Reply&) override {}
};

}  // namespace kestrin::window::testing
