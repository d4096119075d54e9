#pragma once
/// What a look-up found for an address: the two server URLs in the forms the mail service
/// reads, the user name, and what the provider asks for beyond the account's password.

#include <QString>
#include <QStringList>

#include <optional>

namespace kestrin::mail::setup {

/// How a found server is reached.
enum class Security { ImplicitTls, StartTls, Plain };

struct FoundServers {
    QString imapUrl;  ///< imaps://host[:port], or imap://host:port (STARTTLS; plain only on this computer)
    QString smtpUrl;  ///< smtps://host[:port], or smtp://host:port
    QString userName;
    QStringList authentication;  ///< the provider's words ("password-cleartext", "OAuth2", …), when known
    QString helpUrl;             ///< the provider's help page (https only), when it names one
    QString instructions;        ///< the provider's own words on enabling mail access
    bool mustEnable = false;     ///< mail access must be switched on at the provider first

    /// The provider signs on with OAuth 2 (a browser) or wants mail access switched on first, so
    /// the account's usual password may be refused: an app password is the usual way out.
    bool needsMoreThanPassword() const;
    /// Every password method is gone: only a token (OAuth 2) signs on.
    bool tokenOnly() const;
};

/// The two halves of a mail address.
struct AddressParts {
    QString localPart;
    QString domain;  ///< lower case, without a trailing dot
};

/// Splits an address; nothing for one without a usable domain.
std::optional<AddressParts> splitAddress(const QString& address);

/// True for 127.0.0.0/8, ::1 and "localhost": this computer.
bool isThisComputer(const QString& host);

/// A host name or IP address that can go into a URL unchanged (no scheme, user, path or space).
bool isPlainHost(const QString& host);

/// The URL the mail service reads for a server ("imap" or "smtp"), or "" with `why` set when it
/// is refused: a plain connection to a server other than this computer, a bad host or port.
QString serverUrl(const QString& protocol, const QString& host, int port, Security security, QString* why = nullptr);

/// The domain a company registers for a host (aspmx.l.google.com → google.com), by the usual
/// rule of the last two labels, three under the country domains that register below a second
/// level (example.co.uk).
QString registrableDomain(const QString& host);

}  // namespace kestrin::mail::setup
