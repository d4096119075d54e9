/*
 * Checks and builds the pieces that mail settings are made of: it splits an address, judges host
 * names and login methods, and writes server URLs. The checks look at the text alone and make no
 * DNS query. serverUrl joins them: it tests the host with isPlainHost before the text goes into a
 * URL, and uses isThisComputer to decide whether an unencrypted connection is allowed. Failure is
 * told by an empty optional or an empty string, so callers must test for it.
 */
#include "mail/setup/FoundServers.h"

#include <QHostAddress>
#include <QRegularExpression>

namespace kestrin::mail::setup {

namespace {

// Takes the family "password-…" by its prefix, and the two bare words "plain" and "secure" only as
// whole words.
bool isPasswordMethod(const QString& method)
{
    return method.startsWith(QLatin1String("password-"), Qt::CaseInsensitive) ||
           method.compare(QLatin1String("plain"), Qt::CaseInsensitive) == 0 ||
           method.compare(QLatin1String("secure"), Qt::CaseInsensitive) == 0;
}

}  // namespace

bool FoundServers::needsMoreThanPassword() const
{
    return mustEnable || authentication.contains(QLatin1String("OAuth2"), Qt::CaseInsensitive);
}

// An empty list means that nothing is known, so the answer is false. {"OAuth2"} gives true;
// {"OAuth2", "password-cleartext"} gives false, though needsMoreThanPassword is true for it. A
// method unknown here counts as no password method.
bool FoundServers::tokenOnly() const
{
    if (authentication.isEmpty())
        return false;
    for (const QString& m : authentication)
        if (isPasswordMethod(m))
            return false;
    return true;
}

std::optional<AddressParts> splitAddress(const QString& rawAddress)
{
    const QString address = rawAddress.trimmed();
    const qsizetype at = address.lastIndexOf(QLatin1Char('@'));
    // Covers no @ at all (-1), nothing before it (0) and nothing after it. The last @ separates,
    // since a domain cannot contain one.
    if (at <= 0 || at == address.size() - 1)
        return std::nullopt;
    AddressParts parts{address.left(at), address.mid(at + 1).toLower()};
    // A fully qualified "example.com." is the same domain as "example.com"; without the dot, later
    // comparisons and URLs see one spelling.
    if (parts.domain.endsWith(QLatin1Char('.')))
        parts.domain.chop(1);
    // A domain of letters, digits and hyphens in dot-separated labels, with at least one dot:
    // anything else cannot name servers (and must not reach a URL or a DNS query).
    static const QRegularExpression domainRule(QStringLiteral(
        "^(?=.{1,253}$)([a-z0-9](?:[a-z0-9-]{0,61}[a-z0-9])?\\.)+[a-z0-9](?:[a-z0-9-]{0,61}[a-z0-9])?$"));
    if (!domainRule.match(parts.domain).hasMatch())
        return std::nullopt;
    if (parts.localPart.contains(QRegularExpression(QStringLiteral("[\\s<>\\\\\"]"))))
        return std::nullopt;
    return parts;
}

bool isThisComputer(const QString& rawHost)
{
    QString host = rawHost.toLower();
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    if (host == QLatin1String("localhost") || host == QLatin1String("localhost."))
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool isPlainHost(const QString& host)
{
    // An IPv6 literal is written in brackets in a URL.
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        return QHostAddress(host.mid(1, host.size() - 2)).protocol() == QAbstractSocket::IPv6Protocol;
    // Else DNS labels of letters, digits and inner hyphens (an IPv4 address is one such name).
    static const QRegularExpression label(QStringLiteral("^[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?$"));
    if (host.isEmpty() || host.size() > 253)
        return false;
    // Empty labels are kept by this split and fail the rule, so "a..b" and a name with a trailing
    // dot are refused; whoever holds a DNS target must strip its dot first.
    const QStringList labels = host.split(QLatin1Char('.'));
    for (const QString& l : labels)
        if (!label.match(l).hasMatch())
            return false;
    return true;
}

// Returns an empty string on refusal and, if `why` is not null, puts the reason there. `protocol`
// is expected as "imap" or "smtp" in lower case.
QString serverUrl(const QString& protocol, const QString& host, int port, Security security, QString* why)
{
    auto refuse = [why](const QString& words) {
        if (why)
            *why = words;
        return QString();
    };
    if (!isPlainHost(host))
        return refuse(QStringLiteral("The server name \"%1\" is not a host name.").arg(host.left(80)));
    if (port <= 0 || port > 65535)
        return refuse(QStringLiteral("The port %1 of %2 is not a port number.").arg(port).arg(host));
    // StartTls and Plain give the same scheme below, so the URL no longer tells them apart: an
    // unencrypted remote server has to be refused here.
    if (security == Security::Plain && !isThisComputer(host))
        return refuse(QStringLiteral("%1 is offered only without encryption, and Kestrin' talks to servers other "
                                     "than this computer only over TLS.")
                          .arg(host));
    const bool implicitTls = security == Security::ImplicitTls;
    const QString scheme = implicitTls ? protocol + QLatin1Char('s') : protocol;
    // The port is left out where the mail service would choose it anyway.
    const int usual = protocol == QLatin1String("imap") ? (implicitTls ? 993 : 143) : (implicitTls ? 465 : 25);
    // An IMAP server with implicit TLS on 993 gets the scheme imaps and no port; an SMTP server
    // with StartTls on 587 gets smtp and ":587", since 587 differs from 25.
    QString url = scheme + QLatin1String("://") + host.toLower();
    if (port != usual)
        url += QLatin1Char(':') + QString::number(port);
    return url;
}

QString registrableDomain(const QString& rawHost)
{
    QString host = rawHost.toLower();
    if (host.endsWith(QLatin1Char('.')))
        host.chop(1);
    const QStringList labels = host.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (labels.size() <= 2)
        return labels.join(QLatin1Char('.'));
    // Country domains that register names one level down: example.co.uk, example.com.au.
    static const QStringList secondLevels = {QStringLiteral("co"),  QStringLiteral("com"), QStringLiteral("net"),
                                             QStringLiteral("org"), QStringLiteral("ac"),  QStringLiteral("gov"),
                                             QStringLiteral("edu"), QStringLiteral("ne"),  QStringLiteral("or")};
    const bool countryCode = labels.last().size() == 2;
    // mx1.mail.example.com keeps two labels, example.com; mx1.example.co.uk keeps three,
    // example.co.uk, as "uk" has two letters and "co" is listed. This is a rule of thumb, not a
    // full list of public suffixes.
    const int keep = countryCode && secondLevels.contains(labels.at(labels.size() - 2)) ? 3 : 2;
    return labels.mid(labels.size() - keep).join(QLatin1Char('.'));
}

}  // namespace kestrin::mail::setup
