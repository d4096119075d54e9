#pragma once
/// The mail service the game talks to, at the game's level: sign on and off, send a game,
/// find the replies for a start time, fetch a reply's game file, delete a reply, and find the
/// challenges to new games and the declines of the player's own. Operations
/// block until the servers have answered and raise MailError on failure, so the UI thread hands
/// them to a MailRunner. Implementations: SMTP/IMAP over the player's own account
/// (MailAccountService) and, in tests of the game's flows, fakes that inject faults.

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrin::mail {

/// Error numbers the game tests for; other numbers are ours and only reported.
enum MailErrorNumber : int32_t {
    kGeneralFailure = 32002,  ///< anything not more specific, and every passing fault (a server
    ///< down, a timeout, a dropped connection): worth trying again
    kLoginFailed = 32003,             ///< a server refused the user name or password
    kAttachmentNotFound = 32011,      ///< no game file in the message, or the file to attach is missing
    kAttachmentWriteFailure = 32013,  ///< the received game file could not be saved
    kUnknownRecipient = 32014,        ///< the SMTP server refused the recipient
    kInvalidMessage = 32017,          ///< the message cannot be read as a mail (malformed, gone)
    kInvalidSession = 32019,          ///< not signed on
    kTlsFailure = 32101,              ///< TLS could not be set up or the certificate is not trusted
    kAttachmentTooLarge = 32102,      ///< larger than any game file can be
    kNotSaved = 32103,                ///< delete refused: the message's game file was never saved
    kBadAccount = 32104,              ///< the account settings cannot be used as they are
    kMailboxChanged = 32105,          ///< the inbox was renumbered (UIDVALIDITY) since the reply was
    ///< found: nothing was fetched or deleted; search again
    kServiceBusy = 32106,             ///< another operation of the mail service is still running
};

/// A failure with a number and the server's (or our) words.
class MailError : public std::runtime_error {
public:
    MailError(int32_t number, const std::string& description) : std::runtime_error(description), m_number(number) {}
    int32_t number() const noexcept { return m_number; }
    std::string description() const { return what(); }

private:
    int32_t m_number;
};

/// A mail that findReplies found: which message it is, and its subject as received.
struct Reply {
    uint32_t id = 0;           ///< the message's identifier on the server (its IMAP UID)
    std::string subject;       ///< decoded; control characters are spaces
    uint32_t uidValidity = 0;  ///< the inbox's UIDVALIDITY when the reply was found: the UID
    ///< names this message only while it is unchanged
    std::string identity;      ///< the message's identity beyond its UID where the server
    ///< offers one (OBJECTID's EMAILID), else empty
    bool operator==(const Reply&) const = default;
};

/// A challenge to a new Mail game that findChallenges found in the inbox.
struct FoundChallenge {
    Reply mail;  ///< which message it is, as for a reply: fetchGameFile(mail) saves its game file
    /// Where an answer goes: the bare address of Reply-To, else of From.
    std::string sender;
    std::string startTime;   ///< the game's, as its subject and its game file both name it
    std::string challenger;  ///< player 1's name in the game file, as it is: show it with shownLine
    std::string note;        ///< the mail's text, which holds the challenger's message, as it is
    bool operator==(const FoundChallenge&) const = default;
};

class MailService {
public:
    virtual ~MailService() = default;

    /// The sign-on identifier: 0 until signed on and after signing off.
    virtual int32_t sessionId() const = 0;
    /// Readies a sign-on on the UI thread, where whatever may ask the player (the password)
    /// runs, and returns its network part for the runner's worker. It must leave alone what the
    /// worker's calls use: what it found goes into the network part. Throws MailError when
    /// the sign-on cannot start.
    virtual std::function<void()> prepareSignOn() { return [this] { signOn(); }; }
    /// Connects and logs in; afterwards the identifier is not 0. Signed on already: nothing.
    virtual void signOn() = 0;
    virtual void signOff() = 0;

    /// Mails the game file at `filePath` to `to`, attached as "Kestrin.kgm" (no file: none).
    /// kUnknownRecipient when the address is not one or the server refuses it.
    virtual void sendGame(const std::string& to, const std::string& subject, const std::string& body,
                          const std::string& filePath) = 0;
    /// The inbox messages whose subject contains `startTime`, in inbox order.
    virtual std::vector<Reply> findReplies(const std::string& startTime) = 0;
    /// Saves the reply's game file in a folder only this user can enter; returns its path.
    virtual std::string fetchGameFile(const Reply& reply) = 0;
    /// Deletes the reply from the inbox for good; kNotSaved until its game file was fetched.
    virtual void deleteReply(const Reply& reply) = 0;

    /// The challenges in the inbox addressed to the player, newest first; every mail stays
    /// unread and in place. A service that cannot tell finds none.
    virtual std::vector<FoundChallenge> findChallenges() { return {}; }
    /// The mails that decline the game of `startTime`, newest first. None by default.
    virtual std::vector<Reply> findDeclines(const std::string& startTime)
    {
        (void)startTime;
        return {};
    }
};

}  // namespace kestrin::mail
