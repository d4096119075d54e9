// Any bytes are a provider's published mail settings to the reader. Besides not crashing, what
// it finds must be usable as is: URLs of the two mail protocols whose host is a plain host name,
// and a help page only over HTTPS.
#include <cstdint>
#include <cstdlib>

#include <QUrl>

#include "mail/setup/ClientConfig.h"

using namespace kestrin::mail::setup;

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

void checkServer(const QString& url, const char* protocol)
{
    const QUrl parsed(url, QUrl::StrictMode);
    check(parsed.isValid());
    check(parsed.scheme() == QLatin1String(protocol) || parsed.scheme() == QLatin1String(protocol) + 's');
    check(parsed.userInfo().isEmpty() && parsed.path().isEmpty() && !parsed.hasQuery() && !parsed.hasFragment());
    check(isPlainHost(parsed.host()) || isPlainHost('[' + parsed.host() + ']'));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const ClientConfigResult r = parseClientConfig(bytes, QStringLiteral("you@example.com"));
    check(r.servers.has_value() == r.problem.isEmpty());
    if (r.servers) {
        checkServer(r.servers->imapUrl, "imap");
        checkServer(r.servers->smtpUrl, "smtp");
        check(r.servers->helpUrl.isEmpty() || r.servers->helpUrl.startsWith(QLatin1String("https://")));
    }
    return 0;
}
