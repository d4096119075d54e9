#pragma once
/// One IMAP connection to the account's server, spoken through libetpan, which parses the
/// protocol (literals, quoted strings, untagged data) so that no byte of a mail is ever taken
/// for the server's answer. Every command the game sends goes through here: the service's
/// search, fetch and delete, and the inbox watcher's IDLE.
///
/// libetpan's GnuTLS build checks no certificate, so this class checks the server's chain
/// and host name itself, right after the handshake and before a word of IMAP is exchanged
/// over it. An answer that is cut short, cannot be parsed or names another message than the
/// one asked for ends the connection: what follows on it could not be trusted.

#include "mail/MailAccount.h"

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct mailimap;
struct _mailstream;

namespace kestrin::mail {

/// Inclusive UID ranges; UINT32_MAX as an upper end stands for "*".
using UidRanges = std::vector<std::pair<uint32_t, uint32_t>>;

/// What the inbox was at one moment: a later look that finds another UIDVALIDITY or a higher
/// UIDNEXT knows that mail came in between.
struct InboxMark {
    uint32_t uidValidity = 0;
    uint32_t uidNext = 0;
    bool operator==(const InboxMark&) const = default;
};

/// One address a host name stands for.
struct ResolvedAddress {
    sockaddr_storage address{};
    socklen_t length = 0;
};
/// Turns a host name into addresses; blocks as long as the name takes. The default asks the
/// system (getaddrinfo); tests hand in a stalled one.
using Resolver = std::function<std::vector<ResolvedAddress>(const std::string& host, int port)>;
std::vector<ResolvedAddress> systemResolve(const std::string& host, int port);

class ImapConnection {
public:
    struct Options {
        Resolver resolve;  ///< empty: the system's
    };
    explicit ImapConnection(MailAccount account, Options options = {});
    ~ImapConnection();
    ImapConnection(const ImapConnection&) = delete;
    ImapConnection& operator=(const ImapConnection&) = delete;

    /// Resolves, connects, sets up TLS as the account requires, checks the certificate and
    /// logs in (with the access token when the account has one). Each step is bounded by the account's timeout, and the error names the step
    /// that ran out. Throws MailError.
    void open();
    /// Speaks IMAP over a stream someone else opened (the fuzz target's memory stream): reads
    /// the greeting, nothing more. Takes the stream.
    void openOn(_mailstream* stream);
    bool isOpen() const { return m_session != nullptr; }
    /// Whether a command has gone through since open(): only such a connection can be "kept"
    /// and found dead later.
    bool used() const { return m_used; }
    /// Logs out (briefly) and closes.
    void close();
    /// How long each answer may take from now on (the account's timeout until then).
    void setTimeout(int seconds);
    /// Ends any wait at once, from any thread: the connection is dead afterwards.
    void cut();

    bool hasCapability(const std::string& name) const;

    struct Mailbox {
        uint32_t uidValidity = 0;
        uint32_t uidNext = 0;  ///< 0: the server did not say
        uint32_t exists = 0;
        uint32_t messages = 0;  ///< STATUS only
    };
    /// SELECT (or EXAMINE, read-only) of a mailbox.
    Mailbox select(const std::string& mailbox, bool readOnly = false);
    /// The selected mailbox as the last answers left it (EXISTS counts untagged news too).
    Mailbox selected() const;
    std::string selectedName() const { return m_selected; }
    /// STATUS of a mailbox (UIDNEXT, UIDVALIDITY, MESSAGES).
    Mailbox status(const std::string& mailbox);
    void noop();

    /// UID SEARCH in the selected mailbox for messages in `uids` (empty: all) whose subject
    /// holds every text of `subjects`, ascending. `charset` "UTF-8" or empty.
    std::vector<uint32_t> uidSearch(const UidRanges& uids, const std::vector<std::string>& subjects,
                                    const std::string& charset);

    /// BODY.PEEK[] of one message (`header` empty), or of one of its header fields
    /// (BODY.PEEK[HEADER.FIELDS (header)]), at most `max` bytes asked for. Nothing when the
    /// message is gone; `complete` false when it holds more than `max`. A message's text
    /// answered under another UID closes the connection (kInvalidMessage).
    struct Peeked {
        std::string data;
        bool complete = true;
    };
    std::optional<Peeked> peek(uint32_t uid, const std::string& header, std::size_t max);

    /// Flags one message \Deleted.
    void flagDeleted(uint32_t uid);
    /// UID EXPUNGE of one message (UIDPLUS), or the plain EXPUNGE.
    void expunge(std::optional<uint32_t> uid);

    /// IDLE: start (true when the server accepted), the socket to wait on, and DONE, which
    /// reads whatever the server announced meanwhile.
    void idle();
    int idleSocket() const;
    /// Whether libetpan already holds unread bytes (the socket would not wake for them).
    bool hasBufferedInput() const;
    void idleDone();
    /// How many messages the answers to the last command said were expunged.
    uint32_t expungedByLastCommand() const;

    /// Whether the last failed command was the server saying NO or BAD (the connection
    /// stays usable), as opposed to a fault on the way (the connection is closed).
    bool lastRefused() const { return m_refused; }

private:
    [[noreturn]] void fail(int rc, const std::string& what);
    void check(int rc, const std::string& what);
    void refreshCapabilities();
    /// AUTHENTICATE OAUTHBEARER (or XOAUTH2) with the account's access token.
    void signOnWithToken();
    /// AUTHENTICATE OAUTHBEARER, which libetpan lacks; a libetpan result code.
    int authenticateBearer();
    int connectSocket(const ServerUrl& server, std::chrono::steady_clock::time_point deadline);
    void verifyPeer(const ServerUrl& server);
    void dropSession();
    std::string describe(const std::string& what) const;

    MailAccount m_account;
    Options m_options;
    std::string m_host;
    mailimap* m_session = nullptr;
    std::atomic<int> m_socket{-1};
    std::atomic<bool> m_cut{false};
    std::string m_selected;
    bool m_used = false;
    bool m_refused = false;
    bool m_inCommand = false;
    std::string m_firstLine;  ///< the greeting's first words, for a port of another protocol
    std::chrono::steady_clock::time_point m_commandStart;
};

}  // namespace kestrin::mail
