/*
 * Reads the mail accounts of GNOME Online Accounts over the D-Bus session bus and turns a chosen
 * one into the MailAccount used to sign on. findDesktopAccount fetches the object tree, lets
 * mailAccountsOf decode it and picks one entry by id; desktopMailAccount then asks that entry's
 * object for its token or passwords. mailAccountsOf only decodes a reply and makes no call itself,
 * so it also serves a caller that asked asynchronously. Nothing is cached, and the bus calls made
 * here block until an answer or the timeout.
 */
#include "mail/desktop/DesktopAccount.h"

#include "mail/MailService.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QMap>
#include <QVariantMap>

namespace kestrin::mail {

namespace {

const QString kService = QString::fromLatin1(kOnlineAccountsService);
const QString kAccountInterface = QStringLiteral("org.gnome.OnlineAccounts.Account");
const QString kMailInterface = QStringLiteral("org.gnome.OnlineAccounts.Mail");
const QString kPasswordInterface = QStringLiteral("org.gnome.OnlineAccounts.PasswordBased");
const QString kTokenInterface = QStringLiteral("org.gnome.OnlineAccounts.OAuth2Based");

using Interfaces = QMap<QString, QVariantMap>;

// A property that is absent reads as an empty string, so callers need only one test for missing
// and empty.
std::string text(const QVariantMap& properties, const char* name)
{
    return properties.value(QString::fromLatin1(name)).toString().toStdString();
}

// An absent property reads as false.
bool flag(const QVariantMap& properties, const char* name)
{
    return properties.value(QString::fromLatin1(name)).toBool();
}

// Blocks the calling thread for at most timeoutSeconds; 30 becomes 30000 ms. A failure or timeout
// does not throw but comes back as an error message, so callers must check the reply's type.
QDBusMessage callBlocking(const QString& path, const QString& interface, const QString& method,
                          const QVariantList& arguments, int timeoutSeconds)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, path, interface, method);
    call.setArguments(arguments);
    return QDBusConnection::sessionBus().call(call, QDBus::Block, timeoutSeconds * 1000);
}

/// The bus's error in words; its message never holds a secret of ours (we sent none).
std::string busError(const QDBusMessage& reply)
{
    // Some errors carry only a name; the text is cut to 200 characters to keep the message short.
    const QString message = reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
    return message.left(200).toStdString();
}

}  // namespace

std::string serverUrl(const std::string& scheme, const std::string& hostSetting)
{
    std::string host = hostSetting;
    // A bare IPv6 address has colons of its own and no port.
    if (host.find(':') != host.rfind(':') && host.front() != '[')
        host = "[" + host + "]";
    return scheme + "://" + host;
}

// Decodes a GetManagedObjects reply. An error reply or one of another shape gives an empty list
// rather than an exception, so a caller that must tell failure from "no accounts" has to look at
// the reply first.
std::vector<DesktopAccount> mailAccountsOf(const QDBusMessage& reply)
{
    std::vector<DesktopAccount> out;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty() ||
        reply.signature() != QLatin1String("a{oa{sa{sv}}}"))
        return out;
    const QDBusArgument objects = reply.arguments().constFirst().value<QDBusArgument>();
    objects.beginMap();
    while (!objects.atEnd()) {
        QDBusObjectPath path;
        Interfaces interfaces;
        objects.beginMapEntry();
        objects >> path >> interfaces;
        // The entry is closed before any continue below; otherwise the next round would start
        // reading inside the old entry.
        objects.endMapEntry();
        // Only accounts with mail switched on have the Mail interface.
        if (!interfaces.contains(kAccountInterface) || !interfaces.contains(kMailInterface))
            continue;
        const QVariantMap& account = interfaces[kAccountInterface];
        const QVariantMap& mail = interfaces[kMailInterface];
        if (flag(account, "MailDisabled") || text(mail, "ImapHost").empty() || text(mail, "SmtpHost").empty())
            continue;
        DesktopAccount a;
        a.id = text(account, "Id");
        a.objectPath = path.path().toStdString();
        a.address = text(mail, "EmailAddress");
        a.providerName = text(account, "ProviderName");
        a.imapUrl = serverUrl(flag(mail, "ImapUseSsl") ? "imaps" : "imap", text(mail, "ImapHost"));
        a.smtpUrl = serverUrl(flag(mail, "SmtpUseSsl") ? "smtps" : "smtp", text(mail, "SmtpHost"));
        a.imapUserName = text(mail, "ImapUserName");
        a.smtpUserName = text(mail, "SmtpUserName");
        a.imapStartTls = flag(mail, "ImapUseTls");
        a.smtpStartTls = flag(mail, "SmtpUseTls");
        // Which interfaces the object offers tells how it signs in. Both flags may be set;
        // desktopMailAccount then takes the token.
        a.tokenBased = interfaces.contains(kTokenInterface);
        a.passwordBased = interfaces.contains(kPasswordInterface);
        a.attentionNeeded = flag(account, "AttentionNeeded");
        // Only the IMAP name falls back to the address. An empty SMTP name stays empty and is
        // passed on that way.
        if (a.imapUserName.empty())
            a.imapUserName = a.address;
        out.push_back(std::move(a));
    }
    objects.endMap();
    return out;
}

// Looks the account up afresh on each call, so changes made in the desktop are seen. Throws
// kBadAccount if the bus, the service or the account is not there.
DesktopAccount findDesktopAccount(const std::string& id, int timeoutSeconds)
{
    if (!QDBusConnection::sessionBus().isConnected())
        throw MailError(kBadAccount,
                        "The desktop account \"" + id + "\" cannot be used: there is no desktop session bus here.");
    const QDBusMessage reply =
        callBlocking(QString::fromLatin1(kOnlineAccountsRoot), QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                     QStringLiteral("GetManagedObjects"), {}, timeoutSeconds);
    // Without this check an error reply would decode to an empty list and be reported as a removed
    // account.
    if (reply.type() != QDBusMessage::ReplyMessage)
        throw MailError(kBadAccount, "The desktop's online accounts cannot be read (" + busError(reply) + ").");
    for (DesktopAccount& a : mailAccountsOf(reply))
        if (a.id == id)
            return std::move(a);
    throw MailError(kBadAccount, "The desktop has no mail account \"" + id +
                                     "\" any more: choose another under \"Mail account\" in the options.");
}

// Fetches the secrets over the bus, so it blocks and can throw kLoginFailed. A token account gets
// only accessToken; the others get the passwords.
MailAccount desktopMailAccount(const DesktopAccount& d, int timeoutSeconds)
{
    MailAccount a;
    a.address = d.address;
    a.imapUrl = d.imapUrl;
    a.smtpUrl = d.smtpUrl;
    a.userName = d.imapUserName;
    // Set only when SMTP uses a different name: "ann" for both servers leaves it empty, "ann" and
    // "ann-out" stores "ann-out".
    a.smtpUserName = d.smtpUserName == d.imapUserName ? std::string() : d.smtpUserName;
    a.timeoutSeconds = timeoutSeconds;
    // One switch serves both servers: STARTTLS is asked for on loopback when either wants it.
    a.startTlsOnLoopback = d.imapStartTls || d.smtpStartTls;
    const QString path = QString::fromStdString(d.objectPath);
    if (d.tokenBased) {
        const QDBusMessage reply =
            callBlocking(path, kTokenInterface, QStringLiteral("GetAccessToken"), {}, timeoutSeconds);
        // An empty token counts as none, so the player is told to sign in again before any server
        // is contacted.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty() ||
            reply.arguments().constFirst().toString().isEmpty())
            throw MailError(kLoginFailed,
                            "The desktop gave no sign-in token for " + d.address + " (" +
                                (reply.type() == QDBusMessage::ErrorMessage ? busError(reply) : std::string("empty")) +
                                "): sign in to it again in the desktop's online accounts.");
        a.accessToken = reply.arguments().constFirst().toString().toStdString();
        return a;
    }
    const auto password = [&](const char* which) {
        const QDBusMessage reply = callBlocking(path, kPasswordInterface, QStringLiteral("GetPassword"),
                                                {QString::fromLatin1(which)}, timeoutSeconds);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            throw MailError(kLoginFailed, "The desktop gave no password for " + d.address + " (" + busError(reply) +
                                              "): enter it again in the desktop's online accounts.");
        return reply.arguments().constFirst().toString().toStdString();
    };
    // Two separate calls, each with its own timeout, so the wait can reach twice timeoutSeconds.
    // If either fails, no account is returned.
    a.password = password("imap-password");
    a.smtpPassword = password("smtp-password");
    // Kept only when it differs from the IMAP password, as with smtpUserName.
    if (a.smtpPassword == a.password)
        a.smtpPassword.clear();
    return a;
}

}  // namespace kestrin::mail
