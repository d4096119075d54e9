#pragma once
/// The player's own mail account as the service uses it. Only the password and the access
/// token are secret: they are handed in from memory and never written anywhere by the service.

#include <string>

namespace kestrin::mail {

struct MailAccount {
    std::string address;   ///< the player's own address, the From of every mail
    std::string imapUrl;   ///< imaps://host[:port] or imap://host[:port]
    std::string smtpUrl;   ///< smtps://host[:port] or smtp://host[:port]
    std::string userName;  ///< login for both servers
    std::string password;  ///< kept in memory only
    /// A bearer token (OAuth 2) from the desktop's online accounts: when set, both servers are
    /// signed on to with XOAUTH2 or OAUTHBEARER instead of the password. Memory only.
    std::string accessToken;
    /// The SMTP server's own login, where it differs from the IMAP one (empty: the same).
    std::string smtpUserName;
    std::string smtpPassword;
    std::string caFile;       ///< extra trusted CA certificates (PEM); empty: the system's
    int timeoutSeconds = 30;  ///< longest wait for one exchange with a server
    /// Plain imap:// and smtp:// on the loopback interface normally talk without TLS; this
    /// asks for STARTTLS there too (servers elsewhere always need TLS).
    bool startTlsOnLoopback = false;
};

/// The login and secret for one protocol ("imap" or "smtp").
inline const std::string& userNameFor(const MailAccount& a, const std::string& protocol)
{
    return protocol == "smtp" && !a.smtpUserName.empty() ? a.smtpUserName : a.userName;
}
inline const std::string& passwordFor(const MailAccount& a, const std::string& protocol)
{
    return protocol == "smtp" && !a.smtpPassword.empty() ? a.smtpPassword : a.password;
}

/// Replaces every secret of the account (password, token) in `text` with "****".
std::string maskSecrets(std::string text, const MailAccount& account);

/// How one server URL is reached.
struct ServerUrl {
    std::string scheme;  ///< "imap", "imaps", "smtp" or "smtps"
    std::string host;
    bool implicitTls = false;
    bool loopback = false;
    int port = 0;  ///< the URL's port, else the protocol's usual one
};

/// Parses and checks a server URL for the given protocol ("imap" or "smtp"). Throws MailError
/// (kBadAccount) for a wrong scheme, a missing host, or a password written into the URL.
ServerUrl parseServerUrl(const std::string& url, const std::string& protocol);

/// True for 127.0.0.0/8, ::1 and "localhost".
bool isLoopbackHost(const std::string& host);

}  // namespace kestrin::mail
