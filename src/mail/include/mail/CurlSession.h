#pragma once
/// One libcurl handle for one server of the account. The handle keeps its connection between
/// exchanges, so a signed-on session does not log in again for every operation. Every
/// exchange is bounded by the account's timeout and checks TLS as the account requires.

#include "mail/MailAccount.h"

#include <cstddef>
#include <string>
#include <vector>

typedef void CURL;

namespace kestrin::mail {

class CurlSession {
public:
    /// protocol: "imap" or "smtp". Throws MailError(kBadAccount) for an unusable URL.
    CurlSession(const MailAccount& account, const std::string& url, const std::string& protocol);
    ~CurlSession();
    CurlSession(const CurlSession&) = delete;
    CurlSession& operator=(const CurlSession&) = delete;

    struct Request {
        std::string path;      ///< appended to the server URL, e.g. "/INBOX/;UID=7"
        std::string command;   ///< custom command (IMAP: after SELECT; SMTP: NOOP, ...)
        std::string mailFrom;  ///< SMTP: sends `upload` to `recipients`
        std::vector<std::string> recipients;
        const std::string* upload = nullptr;
        std::size_t maxBody = 0;  ///< stop and throw kAttachmentTooLarge past this many bytes
        /// Return the server's response lines instead of the data: an IMAP literal of a custom
        /// command (a FETCH) arrives only there.
        bool keepHeaders = false;

        /// A command on the server (IMAP: in the mailbox that `path` names).
        static Request run(std::string path, std::string cmd)
        {
            Request r;
            r.path = std::move(path);
            r.command = std::move(cmd);
            return r;
        }
        /// Reads what `path` names, at most `max` bytes.
        static Request read(std::string path, std::size_t max)
        {
            Request r;
            r.path = std::move(path);
            r.maxBody = max;
            return r;
        }
        /// Sends one mail.
        static Request mail(std::string from, std::string to, const std::string& message)
        {
            Request r;
            r.mailFrom = std::move(from);
            r.recipients = {std::move(to)};
            r.upload = &message;
            return r;
        }
    };

    /// Runs one exchange and returns what the server sent as data. Throws MailError.
    std::string perform(const Request& request);

    /// Whether the last failed exchange was the server refusing the command (NO or BAD), as
    /// opposed to a fault on the way.
    bool lastExchangeRefused() const { return m_refused; }
    /// Whether libcurl cut a line of the last answer short (it keeps only the start of a line
    /// longer than half its buffer): the caller asks for less at a time.
    bool lastAnswerCut() const { return m_answerCut; }

    /// The server's base URL with any trailing "/" removed.
    const std::string& baseUrl() const { return m_baseUrl; }

private:
    struct Exchange;
    std::string performOnce(const Request& request, bool fresh, bool& worthRetrying);

    MailAccount m_account;
    ServerUrl m_server;
    std::string m_baseUrl;
    std::string m_protocol;
    CURL* m_curl = nullptr;
    bool m_refused = false;
    bool m_answerCut = false;
};

/// Sets on `handle` the login and the transport rules every connection to one of the
/// account's servers follows: TLS required off loopback (or when asked for there),
/// certificates and host names verified against the system's or the account's CA file, the
/// account's timeout for connecting and for each server answer, no signals. For connections
/// that do not go through CurlSession, such as the inbox watcher's.
void setUpServerConnection(CURL* handle, const MailAccount& account, const ServerUrl& server,
                           const std::string& protocol);

}  // namespace kestrin::mail
