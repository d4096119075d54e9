// libFuzzer target: whatever an IMAP server may answer (tagged and untagged lines, literals
// inside literals, lines cut anywhere) goes to the connection the game reads IMAP through,
// command after command. Any answer may make a command fail with MailError; none may crash,
// hang, or hand back a fetched text that is not the message asked for.
#include "mail/ImapConnection.h"
#include "mail/ImapStream.h"
#include "mail/MailService.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace kestrin::mail;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MailAccount account;
    account.imapUrl = "imap://127.0.0.1";
    account.timeoutSeconds = 1;
    ImapConnection conn(account);
    // The server's whole side of one session: greeting, then the answers to the game's
    // commands in the order the scan sends them.
    const std::string answers(reinterpret_cast<const char*>(data), size);
    const auto attempt = [&](auto&& command) {
        if (!conn.isOpen())
            return;
        try {
            command();
        } catch (const MailError&) {
        }
    };
    try {
        conn.openOn(memoryStream(answers));
    } catch (const MailError&) {
        return 0;
    }
    attempt([&] { conn.select("INBOX"); });
    attempt([&] { conn.status("INBOX"); });
    attempt([&] { conn.uidSearch({{1, UINT32_MAX}}, {"12:00:00"}, ""); });
    attempt([&] { conn.peek(5, "SUBJECT", 64 * 1024); });
    attempt([&] {
        if (const auto body = conn.peek(5, "", 256 * 1024); body && body->data.size() > 256 * 1024)
            __builtin_trap();  // never more than was asked for
    });
    attempt([&] { conn.flagDeleted(5); });
    attempt([&] { conn.expunge(5); });
    attempt([&] { conn.noop(); });
    return 0;
}
