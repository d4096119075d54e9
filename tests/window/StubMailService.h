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
    int32_t messages = 0;

    int32_t sessionId() const override { return session; }
    void signOn() override { session = 7; }
    void signOff() override { session = 0; }
    int32_t messagesSessionId() const override { return messages; }
    void setMessagesSessionId(int32_t id) override { messages = id; }
    void compose() override {}
    void setSubject(const std::string& s) override { subjectText = s; }
    std::string subject() const override { return subjectText; }
    void setNoteText(const std::string& t) override { note = t; }
    std::string noteText() const override { return note; }
    void setRecipientAddress(const std::string& a) override { recipient = a; }
    void setRecipientType(int16_t) override {}
    void resolveName() override {}
    void setAttachmentType(int16_t) override {}
    void setAttachmentIndex(int32_t) override {}
    void setAttachmentName(const std::string&) override {}
    void setAttachmentPathName(const std::string& p) override { attachmentPath = p; }
    std::string attachmentPathName() const override { return attachmentPath; }
    void setAttachmentPosition(int32_t) override {}
    void send() override {}
    void setFetchSubjectFilter(const std::string&) override {}
    void fetch() override {}
    int32_t messageCount() const override { return 0; }
    void setMessageIndex(int32_t) override {}
    int32_t messageIndex() const override { return 0; }
    void deleteMessage(int16_t) override {}
};

}  // namespace kestrin::window::testing
