#pragma once
/// The player's own mail account as the service uses it. Only the password is secret: it
/// is handed in from memory and never written anywhere by the service.

#include <string>

namespace kestrin::mail {

struct MailAccount {
    std::string address;      ///< the player's own address, the From of every mail
    std::string imapUrl;      ///< imaps://host[:port] or imap://host[:port]
    std::string smtpUrl;      ///< smtps://host[:port] or smtp://host[:port]
    std::string userName;     ///< login for both servers
    std::string password;     ///< kept in memory only
    std::string caFile;       ///< extra trusted CA certificates (PEM); empty: the system's
    int timeoutSeconds = 30;  ///< longest wait for one exchange with a server
    /// Plain imap:// and smtp:// on the loopback interface normally talk without TLS; this
    /// asks for STARTTLS there too (servers elsewhere always need TLS).
    bool startTlsOnLoopback = false;
};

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
