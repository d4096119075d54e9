/*
 * Turns the bytes of a published XML mail configuration into one IMAP and one SMTP server URL with
 * login details, or into a sentence that says why not. parseClientConfig works in two passes: the
 * first walks the XML and only gathers server entries, a help page and instructions; the second
 * takes, for each protocol, the first entry that serverUrl accepts. Servers are returned only once
 * the document has been read to its end without an XML error and both protocols have a URL. The
 * XML helpers share the caller's reader and move it forward, so where each leaves it matters.
 */
#include "mail/setup/ClientConfig.h"

#include <QUrl>
#include <QXmlStreamReader>

#include <vector>

namespace kestrin::mail::setup {

namespace {

// One server as published and still unchecked: the host may be no host name and the socket type
// unknown, which the second pass of parseClientConfig finds out.
struct ServerEntry {
    QString protocol;  ///< "imap" or "smtp"
    QString host;
    int port = 0;
    QString socketType;
    QString userName;
    QStringList authentication;
};

/// The text of the element the reader is on, which must hold no elements of its own.
QString elementText(QXmlStreamReader& xml)
{
    return xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement).trimmed();
}

// Expects the reader on the server's start element and leaves it on the matching end element, so
// that the caller goes on with what follows. A child that occurs twice overwrites the earlier
// value, except for authentication, which is gathered in document order.
ServerEntry readServer(QXmlStreamReader& xml, const QString& protocol)
{
    ServerEntry s;
    s.protocol = protocol;
    while (xml.readNextStartElement()) {
        const auto name = xml.name();
        if (name == QLatin1String("hostname")) {
            s.host = elementText(xml);
        } else if (name == QLatin1String("port")) {
            bool ok = false;
            // A text such as "abc", or an empty one, leaves the port at 0, the same as a missing
            // port element; serverUrl refuses both.
            s.port = elementText(xml).toInt(&ok);
            if (!ok)
                s.port = 0;
        } else if (name == QLatin1String("socketType")) {
            s.socketType = elementText(xml);
        } else if (name == QLatin1String("username")) {
            s.userName = elementText(xml);
        } else if (name == QLatin1String("authentication")) {
            s.authentication.append(elementText(xml));
        } else {
            // An unknown child has to be consumed whole: otherwise the loop would step into its
            // children and stop at its end tag, taking that for the end of the server.
            xml.skipCurrentElement();
        }
    }
    return s;
}

// Case is ignored, so "ssl" counts as "SSL". A missing socketType arrives as an empty text and
// gives no value: the entry is then passed over, not taken for an unencrypted one.
std::optional<Security> securityOf(const QString& socketType)
{
    if (socketType.compare(QLatin1String("SSL"), Qt::CaseInsensitive) == 0)
        return Security::ImplicitTls;
    if (socketType.compare(QLatin1String("STARTTLS"), Qt::CaseInsensitive) == 0)
        return Security::StartTls;
    if (socketType.compare(QLatin1String("plain"), Qt::CaseInsensitive) == 0)
        return Security::Plain;
    return std::nullopt;
}

QString userNameFor(QString pattern, const QString& address, const AddressParts& parts)
{
    pattern.replace(QLatin1String("%EMAILADDRESS%"), address);
    pattern.replace(QLatin1String("%EMAILLOCALPART%"), parts.localPart);
    pattern.replace(QLatin1String("%EMAILDOMAIN%"), parts.domain);
    return pattern;
}

/// A help page the player may be sent to: https only.
QString helpPage(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return {};
    return url.toString();
}

}  // namespace

// `servers` is set on the last path alone; each earlier return leaves it empty and puts a sentence
// in `problem`.
ClientConfigResult parseClientConfig(const QByteArray& bytes, const QString& rawAddress)
{
    ClientConfigResult result;
    const QString address = rawAddress.trimmed();
    const auto parts = splitAddress(address);
    if (!parts) {
        result.problem = QStringLiteral("The address has no domain to look up.");
        return result;
    }
    if (bytes.size() > kMaxConfigBytes) {
        result.problem = QStringLiteral("The published settings are too large to be mail settings.");
        return result;
    }
    const QString broken = QStringLiteral("The published settings cannot be read.");
    QXmlStreamReader xml(bytes);
    std::vector<ServerEntry> servers;
    QString helpUrl;
    QString instructions;
    bool mustEnable = false;
    bool rootSeen = false;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        // Entity declarations are refused outright: the format has no use for them, and an
        // expanding entity is the classic way to make a small file huge.
        if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference) {
            result.problem = broken;
            return result;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        const auto name = xml.name();
        if (!rootSeen) {
            if (name != QLatin1String("clientConfig")) {
                result.problem = broken;
                return result;
            }
            rootSeen = true;
            continue;
        }
        // Elements not named here are entered, not skipped, so a server is found at whatever depth
        // below the root it stands. An entry of another type, such as pop3, is consumed whole.
        if (name == QLatin1String("incomingServer") || name == QLatin1String("outgoingServer")) {
            const QString type = xml.attributes().value(QLatin1String("type")).toString();
            const bool incoming = name == QLatin1String("incomingServer");
            if ((incoming && type == QLatin1String("imap")) || (!incoming && type == QLatin1String("smtp")))
                servers.push_back(readServer(xml, type));
            else
                xml.skipCurrentElement();
        } else if (name == QLatin1String("documentation")) {
            if (helpUrl.isEmpty())
                helpUrl = helpPage(xml.attributes().value(QLatin1String("url")).toString());
            xml.skipCurrentElement();
        } else if (name == QLatin1String("enable")) {
            // Stays set even when the element holds neither a usable page nor an instruction. The
            // first instruction that is not empty is kept, cut to 2000 characters.
            mustEnable = true;
            if (const QString page = helpPage(xml.attributes().value(QLatin1String("visiturl")).toString());
                !page.isEmpty())
                helpUrl = page;  // the page that switches mail access on says more than general help
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("instruction") && instructions.isEmpty())
                    instructions = elementText(xml).left(2000);
                else
                    xml.skipCurrentElement();
            }
        }
    }
    // The loop above also ends on an error, so its end proves nothing. This catches cut-off XML,
    // empty input and an element found where elementText expected only text.
    if (xml.hasError() || !rootSeen) {
        result.problem = broken;
        return result;
    }

    FoundServers found;
    QString imapUser;
    QString smtpUser;
    QString refused;
    bool plainRefused = false;
    for (const ServerEntry& s : servers) {
        // A reference into `found`, so a refused entry leaves the field empty and the next entry
        // of that protocol gets its turn. Given IMAP entries for plain on a remote host, SSL on
        // 993 and STARTTLS on 143, the first is refused, the second taken and the third skipped.
        QString& url = s.protocol == QLatin1String("imap") ? found.imapUrl : found.smtpUrl;
        if (!url.isEmpty())
            continue;  // the provider lists its preferred server first
        const auto security = securityOf(s.socketType);
        if (!security) {
            refused = QStringLiteral("The published settings name an unknown kind of connection (\"%1\").")
                          .arg(s.socketType.left(40));
            continue;
        }
        QString why;
        url = serverUrl(s.protocol, s.host, s.port, *security, &why);
        if (url.isEmpty()) {
            refused = why;
            plainRefused = plainRefused || (*security == Security::Plain && isPlainHost(s.host));
            continue;
        }
        (s.protocol == QLatin1String("imap") ? imapUser : smtpUser) = userNameFor(s.userName, address, *parts);
        for (const QString& m : s.authentication)
            if (!m.isEmpty() && !found.authentication.contains(m))
                found.authentication.append(m);
    }
    // One protocol alone is no result. The refusal of plain connections is reported before other
    // refusals; of those, the last one met gives the words.
    if (found.imapUrl.isEmpty() || found.smtpUrl.isEmpty()) {
        result.plainOnly = plainRefused;
        if (plainRefused)
            result.problem = QStringLiteral("Your provider's settings offer only unencrypted connections, and "
                                            "Kestrin' talks to servers other than this computer only over TLS.");
        else if (!refused.isEmpty())
            result.problem = refused;
        else
            result.problem = QStringLiteral("The published settings name no %1 server.")
                                 .arg(found.imapUrl.isEmpty() ? QStringLiteral("IMAP") : QStringLiteral("SMTP"));
        return result;
    }
    // One user name serves both servers: the IMAP entry's first, then the SMTP entry's, and the
    // address itself when neither names one.
    found.userName = !imapUser.isEmpty() ? imapUser : !smtpUser.isEmpty() ? smtpUser : address;
    found.helpUrl = helpUrl;
    found.instructions = instructions;
    found.mustEnable = mustEnable;
    result.servers = found;
    return result;
}

}  // namespace kestrin::mail::setup
