#pragma once
// The loopback mail servers that scripts/test.sh starts (tests/mailstack/mailstack.sh):
// Postfix SMTP 2525 (plain and STARTTLS) and 2465 (TLS), Dovecot IMAP 1143 and 1993 (TLS),
// users alice and bob @example.test, a self-signed certificate in $KESTRIN_MAILSTACK_DIR/tls.

#include "mail/MailAccount.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace kestrin::mail::test {

enum class Tls { None, StartTls, Implicit };

inline std::string mailStackDir()
{
    const char* dir = std::getenv("KESTRIN_MAILSTACK_DIR");
    return dir ? dir : "";
}

#define REQUIRE_MAILSTACK()                                                                                            \
    do {                                                                                                               \
        if (::kestrin::mail::test::mailStackDir().empty())                                                             \
            GTEST_SKIP() << "KESTRIN_MAILSTACK_DIR is not set: run through scripts/test.sh, "                          \
                            "which starts the loopback mail servers";                                                  \
    } while (0)

inline MailAccount account(const std::string& user, Tls tls = Tls::None)
{
    MailAccount a;
    a.address = user + "@example.test";
    a.userName = a.address;
    a.password = user + "-pw";
    a.timeoutSeconds = 10;
    if (tls == Tls::Implicit) {
        a.imapUrl = "imaps://127.0.0.1:1993";
        a.smtpUrl = "smtps://127.0.0.1:2465";
    } else {
        a.imapUrl = "imap://127.0.0.1:1143";
        a.smtpUrl = "smtp://127.0.0.1:2525";
    }
    if (tls != Tls::None)
        a.caFile = mailStackDir() + "/tls/cert.pem";
    a.startTlsOnLoopback = tls == Tls::StartTls;
    return a;
}

/// A text no other test (or earlier run) uses, for subjects: tests run side by side and
/// share the inboxes.
inline std::string uniqueToken()
{
    static std::atomic<int> n{0};
    const auto t = std::chrono::steady_clock::now().time_since_epoch().count();
    return "k" + std::to_string(getpid()) + "x" + std::to_string(t % 100000000) + "n" + std::to_string(++n);
}

}  // namespace kestrin::mail::test
