#pragma once
/// The mail service the game talks to: one sign-on session and one messages control, the
/// way the game asks for them. Operations raise MailError on failure; callers that must go
/// on ignore it. Implementations: SMTP/IMAP over the player's own account (MailAccountService)
/// and, in tests of the window flows, fakes that inject faults.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace kestrin::mail {

/// Error numbers the game tests for; other numbers are ours and only reported.
enum MailErrorNumber : int32_t {
    kGeneralFailure = 32002,     ///< anything not more specific, and every passing fault (a server
                                 ///< down, a timeout, a dropped connection): worth trying again
    kLoginFailed = 32003,        ///< a server refused the user name or password
    kAttachmentNotFound = 32011, ///< no game file in the message, or the file to attach is missing
    kAttachmentWriteFailure = 32013,  ///< the received game file could not be saved
    kUnknownRecipient = 32014,   ///< the SMTP server refused the recipient
    kNoSuchMessage = 32016,      ///< the message index selects no fetched message
    kInvalidMessage = 32017,     ///< the message cannot be read as a mail (malformed, gone)
    kInvalidSession = 32019,     ///< not signed on, or the messages control holds another session
    kTlsFailure = 32101,         ///< TLS could not be set up or the certificate is not trusted
    kAttachmentTooLarge = 32102, ///< larger than any game file can be
    kNotSaved = 32103,           ///< delete refused: the message's game file was never saved
    kBadAccount = 32104,         ///< the account settings cannot be used as they are
};

/// A failure with a number and the server's (or our) words.
class MailError : public std::runtime_error {
public:
    MailError(int32_t number, const std::string& description)
        : std::runtime_error(description), m_number(number) {}
    int32_t number() const noexcept { return m_number; }
    std::string description() const { return what(); }

private:
    int32_t m_number;
};

class MailService {
public:
    virtual ~MailService() = default;

    // --- the sign-on control ---
    /// 0 until signed on and after signing off.
    virtual int32_t sessionId() const = 0;
    virtual void signOn() = 0;
    virtual void signOff() = 0;

    // --- the messages control ---
    /// Written with the sign-on identifier; 0 means no mail.
    virtual int32_t messagesSessionId() const = 0;
    virtual void setMessagesSessionId(int32_t id) = 0;

    /// Starts an empty outgoing message.
    virtual void compose() = 0;
    /// Written for the outgoing message; read for the current fetched message.
    virtual void setSubject(const std::string& subject) = 0;
    virtual std::string subject() const = 0;
    virtual void setNoteText(const std::string& text) = 0;
    /// The body text of the current message (LF line ends).
    virtual std::string noteText() const = 0;
    virtual void setRecipientAddress(const std::string& address) = 0;
    virtual void setRecipientType(int16_t type) = 0;
    /// Raises kUnknownRecipient when the address cannot be used.
    virtual void resolveName() = 0;
    virtual void setAttachmentType(int16_t type) = 0;
    virtual void setAttachmentIndex(int32_t index) = 0;
    virtual void setAttachmentName(const std::string& name) = 0;
    /// Written: the file to attach. Read: where the current message's attachment was saved.
    virtual void setAttachmentPathName(const std::string& path) = 0;
    virtual std::string attachmentPathName() const = 0;
    virtual void setAttachmentPosition(int32_t position) = 0;
    /// Sends the composed message without any dialog.
    virtual void send() = 0;

    /// Which inbox messages a fetch lists: those whose subject contains this text.
    virtual void setFetchSubjectFilter(const std::string& text) = 0;
    /// Lists the inbox (index 0 upwards).
    virtual void fetch() = 0;
    virtual int32_t messageCount() const = 0;
    virtual void setMessageIndex(int32_t index) = 0;
    virtual int32_t messageIndex() const = 0;
    /// Deletes the current message from the inbox for good.
    virtual void deleteMessage(int16_t what = 0) = 0;
};

}  // namespace kestrin::mail
