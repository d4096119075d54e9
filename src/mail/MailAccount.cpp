#include "mail/MailAccount.h"

#include "mail/MailService.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace kestrin::mail {

namespace {

struct UrlDeleter {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

// A part that is absent and one that is empty both come back as an empty string. The text is
// copied because curl's own buffer must go back through curl_free.
std::string urlPart(CURLU* u, CURLUPart part)
{
    char* value = nullptr;
    if (curl_url_get(u, part, &value, 0) != CURLUE_OK || value == nullptr)
        return {};
    std::string out(value);
    curl_free(value);
    return out;
}

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return s;
}

}  // namespace

std::string maskSecrets(std::string text, const MailAccount& account)
{
    for (const std::string* secret : {&account.password, &account.smtpPassword, &account.accessToken}) {
        if (secret->empty())
            continue;
        for (auto pos = text.find(*secret); pos != std::string::npos; pos = text.find(*secret, pos))
            text.replace(pos, secret->size(), "****");
    }
    return text;
}

bool isLoopbackHost(const std::string& rawHost)
{
    // "[::1]" becomes "::1", since inet_pton takes no brackets.
    std::string host = lower(rawHost);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    if (host == "localhost" || host == "localhost.")
        return true;
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, host.c_str(), &v6) == 1)
        return IN6_IS_ADDR_LOOPBACK(&v6);
    return false;
}

ServerUrl parseServerUrl(const std::string& url, const std::string& protocol)
{
    const std::string what = protocol == "imap" ? "IMAP" : "SMTP";
    std::unique_ptr<CURLU, UrlDeleter> u(curl_url());
    // The flag lets curl accept schemes it was built without, leaving the choice to the check
    // below. An address with no scheme fails here.
    if (!u || url.empty() || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        throw MailError(kBadAccount, "The " + what + " server address is not a valid URL (for example " + protocol +
                                         "s://mail.example.com).");
    ServerUrl out;
    out.scheme = lower(urlPart(u.get(), CURLUPART_SCHEME));
    out.host = urlPart(u.get(), CURLUPART_HOST);
    if (out.scheme != protocol && out.scheme != protocol + "s")
        throw MailError(kBadAccount,
                        "The " + what + " server address must start with " + protocol + "s:// or " + protocol + "://.");
    if (out.host.empty())
        throw MailError(kBadAccount, "The " + what + " server address names no host.");
    // A password in the URL would end up in the settings store and in error texts.
    if (!urlPart(u.get(), CURLUPART_PASSWORD).empty() || !urlPart(u.get(), CURLUPART_USER).empty())
        throw MailError(kBadAccount, "The " + what +
                                         " server address must not hold a user name or password; "
                                         "enter them in their own fields.");
    // The scheme is known to be the protocol with or without a final "s", so "imaps" gives true
    // and "smtp" false.
    out.implicitTls = out.scheme.back() == 's';
    out.loopback = isLoopbackHost(out.host);
    char* port = nullptr;
    if (curl_url_get(u.get(), CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK && port) {
        out.port = std::atoi(port);
        curl_free(port);
    }
    // Falls back when no port from 1 to 65535 came out: "smtps" gets 465, "imap" 143.
    if (out.port <= 0 || out.port > 65535) {
        const bool tls = out.implicitTls;
        out.port = protocol == "imap" ? (tls ? 993 : 143) : (tls ? 465 : 25);
    }
    return out;
}

}  // namespace kestrin::mail
