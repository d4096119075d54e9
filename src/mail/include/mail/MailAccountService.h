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
#include <set>
#include <utility>
#include <string>
#include <vector>

namespace kestrin::mail {

class CurlSession;

/// Inclusive UID ranges; UINT32_MAX as an upper end stands for "*".
using UidRanges = std::vector<std::pair<uint32_t, uint32_t>>;

class MailAccountService : public MailService {
public:
    explicit MailAccountService(MailAccount account);
    ~MailAccountService() override;

    /// A whole mail is never read past this size; a game mail is a small fraction of it.
    /// (libcurl passes on at most 300 KB of a command's answer lines, where a peek arrives.)
    static constexpr std::size_t kMaxMessageSize = 256 * 1024;

    int32_t sessionId() const override { return m_sessionId; }
    /// Connects and logs in to both servers; the identifier stays 0 if either fails.
    void signOn() override;
    void signOff() override;

    void sendGame(const std::string& to, const std::string& subject, const std::string& body,
                  const std::string& filePath) override;
    std::vector<Reply> findReplies(const std::string& startTime) override;
    std::string fetchGameFile(const Reply& reply) override;
    void deleteReply(const Reply& reply) override;

    /// Messages in the inbox (for diagnosis; needs a sign-on).
    int32_t inboxSize();

private:
    void requireSession() const;
    std::string searchOnce(const std::string& text, const std::string& uidSet);
    std::vector<uint32_t> search(const std::string& text, UidRanges ranges, uint32_t last);
    /// A section of a message read without marking it read; nothing when it is gone.
    std::optional<std::string> peek(uint32_t uid, const std::string& section, std::size_t max);
    std::optional<std::string> subjectOf(uint32_t uid);

    MailAccount m_account;
    int32_t m_sessionId = 0;
    std::unique_ptr<CurlSession> m_imap;
    std::unique_ptr<CurlSession> m_smtp;

    bool m_uidPlus = false;        ///< the server can expunge single messages (UID EXPUNGE)
    bool m_extendedSearch = true;  ///< until the server says it has no ESEARCH
    bool m_utf8Search = true;      ///< until the server refuses UTF-8 in a quoted search text
    /// What the last search covered, so the next one looks only at what is new.
    struct Searched {
        bool valid = false;
        std::string text;
        uint64_t validity = 0;
        uint32_t upTo = 0;              ///< UIDNEXT when it ran
        std::vector<uint32_t> matches;  ///< ascending
    } m_searched;
    std::map<uint32_t, std::string> m_subjects;  ///< a message never changes its subject
    std::set<uint32_t> m_saved;                  ///< messages whose game file was fetched
    PrivateFolder m_folder;
};

/// What signing on to each server of an account gave, for a person setting it up.
struct ServerCheck {
    bool imapOk = false;
    std::string imap;        ///< "" when fine, else what failed
    int32_t inboxSize = -1;  ///< messages in the inbox, when IMAP worked
    bool smtpOk = false;
    std::string smtp;
};
/// Signs on to both servers on their own (one failing does not hide the other) and signs off.
ServerCheck checkServers(const MailAccount& account);

/// The IMAP search command for messages whose subject contains `text` (empty: all), with the
/// extended answer (ESEARCH) or the plain one. Throws MailError(kGeneralFailure) for a text no
/// search can carry (line breaks).
std::string subjectSearchCommand(const std::string& text, bool extended, const std::string& uidSet = "");
/// The same search by the ASCII parts of `text` alone, for a server that takes no UTF-8.
std::string asciiSubjectSearchCommand(const std::string& text, bool extended, const std::string& uidSet = "");
/// The given UIDs (ascending) as ranges, and every UID from `from` on.
UidRanges uidRanges(const std::vector<uint32_t>& uids, uint32_t from);
/// "3,5:7,90:*".
std::string uidSetText(const UidRanges& ranges);
/// The literal of the first FETCH in an answer's lines ("* 3 FETCH (UID 7 BODY[] {123}" and
/// the 123 bytes); nothing when the answer holds none (the message is gone). Throws
/// MailError(kInvalidMessage) when it is cut short.
std::optional<std::string> fetchedLiteral(const std::string& lines);
/// The UIDs of an untagged SEARCH or ESEARCH answer, ascending (inbox order).
std::vector<uint32_t> parseSearchResponse(const std::string& response);

}  // namespace kestrin::mail
