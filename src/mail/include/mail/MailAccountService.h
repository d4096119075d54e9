#pragma once
/// The mail service over the player's own account: SMTP sends, IMAP lists and reads the
/// inbox. Not thread-safe: one caller at a time (the UI runs it on a worker thread, one
/// operation at a time).

#include "mail/ImapConnection.h"
#include "mail/MailAccount.h"
#include "mail/MailService.h"
#include "mail/PrivateFolder.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <utility>
#include <string>
#include <vector>

namespace kestrin::mail {

class CurlSession;

class MailAccountService : public MailService {
public:
    explicit MailAccountService(MailAccount account, ImapConnection::Options imapOptions = {});
    ~MailAccountService() override;

    /// A whole mail is never read past this size; a game mail is a small fraction of it.
    static constexpr std::size_t kMaxMessageSize = 256 * 1024;
    /// A Subject header longer than this is no reply's (a reply's is a few dozen bytes).
    static constexpr std::size_t kMaxSubjectHeader = 64 * 1024;

    /// Receives what the service sets aside on its own, such as a mail whose subject cannot
    /// be read (once per mail).
    void setNoticeLog(std::function<void(const std::string&)> log) { m_noticeLog = std::move(log); }

    /// Where the account comes from at each sign-on when it is not fixed (a desktop account:
    /// its servers and a fresh secret are read every time). `renew` is set for the one more
    /// try after the servers refused a token, which may have expired. Throws MailError.
    using AccountSource = std::function<MailAccount(bool renew)>;
    void setAccountSource(AccountSource source) { m_source = std::move(source); }
    /// The account of the last sign-on (with its secret: memory only).
    const MailAccount& account() const { return m_account; }

    int32_t sessionId() const override { return m_sessionId; }
    /// Connects and logs in to both servers; the identifier stays 0 if either fails. A refused
    /// token is renewed once.
    void signOn() override;
    void signOff() override;

    void sendGame(const std::string& to, const std::string& subject, const std::string& body,
                  const std::string& filePath) override;
    std::vector<Reply> findReplies(const std::string& startTime) override;
    std::string fetchGameFile(const Reply& reply) override;
    void deleteReply(const Reply& reply) override;

    /// The challenges in the inbox, newest first: mails whose subject is a challenge's and
    /// that carry just one attachment, a game file that is player 1's first move of a Mail
    /// game of the start time the subject names, from someone who can be answered. Read with
    /// BODY.PEEK, so every mail stays unread; nothing is deleted. Each mail that looks like a
    /// challenge but is none is said once in the notice log.
    std::vector<FoundChallenge> findChallenges() override;
    /// The mails that decline the game of `startTime`, newest first. Read like the challenges.
    std::vector<Reply> findDeclines(const std::string& startTime) override;

    /// The inbox as it was just before the last game was mailed (zero before any): a watch
    /// that connects later compares it with the inbox then, so that a quick reply is not
    /// missed. Safe to call from any thread.
    InboxMark inboxBeforeLastSend() const;

    /// Messages in the inbox (for diagnosis; needs a sign-on).
    int32_t inboxSize();

private:
    void signOnWith(const MailAccount& account);
    /// Whether `e` is a refused token that the account source may renew.
    bool renewable(const MailError& e) const;
    /// Takes a fresh account (token) from the source and new connections with it.
    void renewAccount();
    /// Opens the inbox afresh, renewing a refused token once.
    void reopenInbox();
    void requireSession() const;
    void notice(const std::string& line) const;
    /// Runs an operation on the selected inbox, once more on a new connection when the kept
    /// one turns out dead.
    template <typename Operation>
    auto withInbox(Operation&& operation);
    /// Synchronises with the server and says what the inbox is now.
    ImapConnection::Mailbox inboxNow();
    /// kMailboxChanged unless the inbox has the UIDVALIDITY the reply was found under.
    void requireSameInbox(const Reply& reply);
    std::vector<uint32_t> search(const std::string& text, const UidRanges& ranges);
    /// The decoded subject; nothing when the message is gone or its subject unreadable.
    std::optional<std::string> subjectOf(uint32_t uid);
    /// Forgets what was learnt of the inbox's messages when it has been renumbered.
    void forgetMessagesUnless(uint32_t uidValidity);
    /// Reads one mail whose subject is a challenge's; nothing when it is none (said once).
    std::optional<FoundChallenge> challengeIn(uint32_t uid, const std::string& subject, uint32_t uidValidity);

    MailAccount m_account;
    AccountSource m_source;
    ImapConnection::Options m_imapOptions;
    int32_t m_sessionId = 0;
    std::unique_ptr<ImapConnection> m_imap;
    std::unique_ptr<CurlSession> m_smtp;
    std::function<void(const std::string&)> m_noticeLog;

    bool m_utf8Search = true;  ///< until the server refuses UTF-8 in a search text
    /// What the last search covered, so the next one looks only at what is new.
    struct Searched {
        bool valid = false;
        std::string text;
        uint64_t validity = 0;
        uint32_t upTo = 0;              ///< UIDNEXT when it ran
        std::vector<uint32_t> matches;  ///< ascending
    } m_searched;
    std::map<uint32_t, std::string> m_subjects;  ///< a message never changes its subject
    std::set<uint32_t> m_unreadable;             ///< messages whose subject cannot be read
    std::set<uint32_t> m_saved;                  ///< messages whose game file was fetched
    uint32_t m_knownValidity = 0;                ///< the UIDVALIDITY the caches below are of
    /// Mails read for a challenge: a mail never changes, so each is read once.
    std::map<uint32_t, std::optional<FoundChallenge>> m_challenges;
    PrivateFolder m_folder;
    mutable std::mutex m_markMutex;
    InboxMark m_beforeSend;
};

/// What signing on to each server of an account gave, for a person setting it up.
struct ServerCheck {
    bool imapOk = false;
    std::string imap;        ///< "" when fine, else what failed
    int32_t imapError = 0;   ///< the MailError number of the failure, else 0
    int32_t inboxSize = -1;  ///< messages in the inbox, when IMAP worked
    bool smtpOk = false;
    std::string smtp;
    int32_t smtpError = 0;
};
/// Signs on to both servers on their own (one failing does not hide the other) and signs off.
ServerCheck checkServers(const MailAccount& account);

/// The runs of ASCII characters in `text`, for a server that takes no UTF-8 in a search.
std::vector<std::string> asciiParts(const std::string& text);
/// The given UIDs (ascending) as ranges, and every UID from `from` on.
UidRanges uidRanges(const std::vector<uint32_t>& uids, uint32_t from);

}  // namespace kestrin::mail
