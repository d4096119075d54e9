#pragma once
/// The mail service over the player's own account: SMTP sends, IMAP lists and reads the
/// inbox. Not thread-safe: one caller at a time (the UI runs it on a worker thread, one
/// operation at a time).

#include "mail/MailAccount.h"
#include "mail/MailService.h"
#include "mail/PrivateFolder.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrin::mail {

class CurlSession;

class MailAccountService : public MailService {
public:
    explicit MailAccountService(MailAccount account);
    ~MailAccountService() override;

    /// A whole mail is never read past this size; a game mail is a small fraction of it.
    static constexpr std::size_t kMaxMessageSize = 2 * 1024 * 1024;

    int32_t sessionId() const override { return m_sessionId; }
    /// Connects and logs in to both servers; the identifier stays 0 if either fails.
    void signOn() override;
    void signOff() override;

    int32_t messagesSessionId() const override { return m_messagesSessionId; }
    void setMessagesSessionId(int32_t id) override { m_messagesSessionId = id; }

    void compose() override;
    void setSubject(const std::string& subject) override { m_out.subject = subject; }
    std::string subject() const override;
    void setNoteText(const std::string& text) override { m_out.noteText = text; }
    std::string noteText() const override;
    void setRecipientAddress(const std::string& address) override;
    void setRecipientType(int16_t type) override { m_out.recipientType = type; }
    void resolveName() override;
    void setAttachmentType(int16_t type) override { m_out.attachmentType = type; }
    void setAttachmentIndex(int32_t index) override { m_out.attachmentIndex = index; }
    void setAttachmentName(const std::string& name) override { m_out.attachmentName = name; }
    void setAttachmentPathName(const std::string& path) override { m_out.attachmentPath = path; }
    std::string attachmentPathName() const override;
    void setAttachmentPosition(int32_t position) override { m_out.attachmentPosition = position; }
    void send() override;

    void setFetchSubjectFilter(const std::string& text) override { m_filter = text; }
    void fetch() override;
    int32_t messageCount() const override { return static_cast<int32_t>(m_uids.size()); }
    void setMessageIndex(int32_t index) override;
    int32_t messageIndex() const override { return m_index; }
    void deleteMessage(int16_t what = 0) override;

    /// Messages in the inbox (for diagnosis; needs a sign-on).
    int32_t inboxSize();

private:
    struct Outgoing {
        std::string subject, noteText, recipient, attachmentName = "Kestrin.kgm", attachmentPath;
        int16_t recipientType = 1, attachmentType = 0;
        int32_t attachmentIndex = 0, attachmentPosition = 0;
    };
    struct Fetched {
        std::optional<std::string> subject;
        std::optional<std::string> noteText;
        std::string savedPath;  ///< set once the game file has been saved
    };

    void requireSession() const;
    std::vector<uint32_t> search(const std::string& uidSet);
    uint32_t currentUid() const;
    Fetched& readWhole(uint32_t uid) const;

    MailAccount m_account;
    int32_t m_sessionId = 0;
    int32_t m_messagesSessionId = 0;
    std::unique_ptr<CurlSession> m_imap;
    std::unique_ptr<CurlSession> m_smtp;

    Outgoing m_out;
    std::string m_filter;
    std::vector<uint32_t> m_uids;  ///< fetched messages, in inbox order
    int32_t m_index = -1;          ///< -1: the message being composed
    bool m_uidPlus = false;        ///< the server can expunge single messages (UID EXPUNGE)
    bool m_extendedSearch = true;  ///< until the server says it has no ESEARCH
    /// What the last search covered, so the next one looks only at what is new.
    struct Searched {
        bool valid = false;
        std::string filter;
        uint64_t validity = 0;
        uint32_t upTo = 0;               ///< UIDNEXT when it ran
        std::vector<uint32_t> matches;   ///< ascending
    } m_searched;
    mutable std::map<uint32_t, Fetched> m_fetched;
    mutable PrivateFolder m_folder;
};

/// What signing on to each server of an account gave, for a person setting it up.
struct ServerCheck {
    bool imapOk = false;
    std::string imap;       ///< "" when fine, else what failed
    int32_t inboxSize = -1; ///< messages in the inbox, when IMAP worked
    bool smtpOk = false;
    std::string smtp;
};
/// Signs on to both servers on their own (one failing does not hide the other) and signs off.
ServerCheck checkServers(const MailAccount& account);

/// The IMAP search command for messages whose subject contains `text` (empty: all), with the
/// extended answer (ESEARCH) or the plain one. Throws MailError(kGeneralFailure) for a text no
/// search can carry (line breaks).
std::string subjectSearchCommand(const std::string& text, bool extended, const std::string& uidSet = "");
/// "3,5:7,<from>:*": the given UIDs (ascending) and every UID from `from` on.
std::string uidSetText(const std::vector<uint32_t>& uids, uint32_t from);
/// The UIDs of an untagged SEARCH or ESEARCH answer, ascending (inbox order).
std::vector<uint32_t> parseSearchResponse(const std::string& response);

}  // namespace kestrin::mail
