/*
 * Presents one lasting mail service to its callers while the object doing the work can be
 * exchanged behind it. The inline methods pass their arguments straight to m_service and return
 * its result, so the session, the message being composed and the message index are kept there, not
 * here. signOn is the exception: it is defined out of line because it chooses the account first.
 */
#pragma once
/// The game's mail service: the player's account from the settings store, the password from
/// the keyring, ~/.netrc or the player, and every network call off the UI thread.

#include "mail/MailService.h"
#include "mail/ui/OffThreadMailService.h"
#include "mail/ui/PasswordSource.h"

#include <memory>

namespace hivekeep {
class Registry;
}

namespace kestrin::mail {

// Holds references to the settings store and the password source without owning them, so both must
// outlive this object.
class PlayerMailService : public MailService {
public:
    PlayerMailService(hivekeep::Registry& registry, PasswordSource& passwords);
    ~PlayerMailService() override;

    // While another call is running, OffThreadMailService answers with the session id from before
    // that call.
    int32_t sessionId() const override { return m_service->sessionId(); }
    /// Reads the account afresh (the dialog may have changed it), finds the password, and
    /// signs on to both servers.
    void signOn() override;
    // Signs off the current service but keeps the object, so later calls still have something to
    // reach.
    void signOff() override { m_service->signOff(); }
    int32_t messagesSessionId() const override { return m_service->messagesSessionId(); }
    void setMessagesSessionId(int32_t id) override { m_service->setMessagesSessionId(id); }
    void compose() override { m_service->compose(); }
    void setSubject(const std::string& s) override { m_service->setSubject(s); }
    std::string subject() const override { return m_service->subject(); }
    void setNoteText(const std::string& t) override { m_service->setNoteText(t); }
    std::string noteText() const override { return m_service->noteText(); }
    void setRecipientAddress(const std::string& a) override { m_service->setRecipientAddress(a); }
    void setRecipientType(int16_t t) override { m_service->setRecipientType(t); }
    void resolveName() override { m_service->resolveName(); }
    void setAttachmentType(int16_t t) override { m_service->setAttachmentType(t); }
    void setAttachmentIndex(int32_t i) override { m_service->setAttachmentIndex(i); }
    void setAttachmentName(const std::string& n) override { m_service->setAttachmentName(n); }
    void setAttachmentPathName(const std::string& p) override { m_service->setAttachmentPathName(p); }
    std::string attachmentPathName() const override { return m_service->attachmentPathName(); }
    void setAttachmentPosition(int32_t p) override { m_service->setAttachmentPosition(p); }
    void send() override { m_service->send(); }
    void setFetchSubjectFilter(const std::string& t) override;
    void fetch() override { m_service->fetch(); }
    int32_t messageCount() const override { return m_service->messageCount(); }
    void setMessageIndex(int32_t i) override { m_service->setMessageIndex(i); }
    int32_t messageIndex() const override { return m_service->messageIndex(); }
    // Default arguments follow the static type of the caller's expression: this 0 serves calls
    // made through PlayerMailService, not those through a MailService reference.
    void deleteMessage(int16_t w = 0) override { m_service->deleteMessage(w); }

private:
    hivekeep::Registry& m_registry;
    PasswordSource& m_passwords;
    // Must never be null, since the methods above dereference it unchecked.
    std::unique_ptr<OffThreadMailService> m_service;
    std::string m_filter;
};

}  // namespace kestrin::mail
