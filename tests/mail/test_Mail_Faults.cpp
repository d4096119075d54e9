// Servers that break off or fall silent mid-transfer: a clear error within the timeout,
// never a crash, a hang, a half-saved game file or a deleted message.
#include "ScriptedServer.h"

#include "mail/MailAccountService.h"
#include "mail/MailMessage.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

using namespace kestrin::mail;
using namespace kestrin::mail::test;

namespace {

constexpr int kTimeout = 2;

std::string gameMail()
{
    return buildMail({"alice@example.test", "bob@example.test", "Kestrin' Game: 12:00:00", "hi", "Kestrin.kgm",
                      std::string(kMaxGameFileSize, 'g')});
}

MailAccount fakeAccount(int imapPort, int smtpPort)
{
    MailAccount a;
    a.address = "bob@example.test";
    a.userName = "bob@example.test";
    a.password = "Pa55-word";
    a.imapUrl = "imap://127.0.0.1:" + std::to_string(imapPort);
    a.smtpUrl = "smtp://127.0.0.1:" + std::to_string(smtpPort);
    a.timeoutSeconds = kTimeout;
    return a;
}

/// What the scan and the load do with one reply; returns how far it got.
enum Reached { SignedOn = 1, Found, Saved, Deleted };

Reached scanOnce(MailService& s, std::string& error)
{
    int reached = 0;
    std::optional<Reply> reply;
    try {
        s.signOn();
        reached = SignedOn;
        const auto replies = s.findReplies("12:00:00");
        if (replies.empty())
            throw MailError(0, "no reply found");
        reply = replies.front();
        reached = Found;
        s.fetchGameFile(*reply);
        reached = Saved;
        s.deleteReply(*reply);
        reached = Deleted;
    } catch (const MailError& e) {
        error = std::to_string(e.number()) + " " + e.description();
    }
    // A failed read never counts as saved: delete is still refused.
    if (reached == Found) {
        try {
            s.deleteReply(*reply);
            ADD_FAILURE() << "deleted a message whose game file was not saved";
        } catch (const MailError&) {
        }
    }
    return static_cast<Reached>(reached);
}

}  // namespace

TEST(MailFaults, ImapConnectionCutAtChosenBytes)
{
    const std::string message = gameMail();
    ScriptedServer smtp("220 fake ESMTP\r\n", ScriptedServer::smtp());

    // A clean run first, to learn where each answer begins in the server's bytes.
    std::size_t searchAt = 0, subjectAt = 0, bodyAt = 0, total = 0;
    {
        ScriptedServer imap("* OK fake IMAP\r\n", ScriptedServer::imap(message));
        MailAccountService s(fakeAccount(imap.port(), smtp.port()));
        std::string error;
        ASSERT_EQ(scanOnce(s, error), Deleted) << error;
        for (const auto& step : imap.steps()) {
            if (step.line.find("SEARCH") != std::string::npos)
                searchAt = step.answerOffset;
            else if (step.line.find("HEADER.FIELDS") != std::string::npos)
                subjectAt = step.answerOffset;
            else if (step.line.find("BODY.PEEK[]") != std::string::npos)
                bodyAt = step.answerOffset;
        }
        total = imap.bytesSent();
        ASSERT_TRUE(searchAt && subjectAt && bodyAt) << "the clean run took another path";
    }

    struct Case {
        const char* where;
        std::size_t cutAt;
        Reached reached;
    } cases[] = {
        {"in the greeting", 4, Reached{}},
        {"in the search answer", searchAt + 3, SignedOn},
        {"in the subject", subjectAt + 30, SignedOn},
        {"early in the message", bodyAt + 100, Found},
        {"late in the message", bodyAt + message.size() - 10, Found},
        {"before the message's final OK", bodyAt + message.size() + 30, Found},
    };
    for (const ScriptedServer::Cut mode : {ScriptedServer::Cut::Close, ScriptedServer::Cut::Stall}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.where) +
                         (mode == ScriptedServer::Cut::Stall ? ", then silent" : ", then closed"));
            ASSERT_LT(c.cutAt, total);
            ScriptedServer imap("* OK fake IMAP\r\n", ScriptedServer::imap(message), c.cutAt, mode);
            std::string error;
            const auto start = std::chrono::steady_clock::now();
            {
                MailAccountService s(fakeAccount(imap.port(), smtp.port()));
                EXPECT_EQ(scanOnce(s, error), c.reached) << error;
            }  // signing off must not wait on the broken connection either
            const auto took = std::chrono::steady_clock::now() - start;
            EXPECT_FALSE(error.empty());
            EXPECT_EQ(error.find("Pa55-word"), std::string::npos) << error;
            // Each failing exchange ends within the timeout (the read is tried once more on a
            // fresh connection, and the refused delete is a further exchange).
            EXPECT_LT(took, std::chrono::seconds(3 * kTimeout + 1));
            for (const auto& step : imap.steps())
                EXPECT_EQ(step.line.find("STORE"), std::string::npos) << "flagged for deletion: " << step.line;
        }
    }
}

TEST(MailFaults, SmtpConnectionCutDuringTheMail)
{
    ScriptedServer imap("* OK fake IMAP\r\n", ScriptedServer::imap(gameMail()));
    // Greeting, EHLO, NOOP of the sign-on, then MAIL, RCPT, DATA's 354: cut before "queued".
    const std::string before = "220 fake ESMTP\r\n250-fake\r\n250 8BITMIME\r\n250 2.0.0 ok\r\n250 2.0.0 ok\r\n"
                               "250 2.0.0 ok\r\n354 go ahead\r\n";
    for (const ScriptedServer::Cut mode : {ScriptedServer::Cut::Close, ScriptedServer::Cut::Stall}) {
        ScriptedServer smtp("220 fake ESMTP\r\n", ScriptedServer::smtp(), before.size() + 5, mode);
        auto s = std::make_unique<MailAccountService>(fakeAccount(imap.port(), smtp.port()));
        s->signOn();
        const auto start = std::chrono::steady_clock::now();
        try {
            s->sendGame("alice@example.test", "Kestrin' Game: 12:00:00", "", "");
            ADD_FAILURE() << "a mail the server never took was reported as sent";
        } catch (const MailError& e) {
            EXPECT_EQ(e.number(), kGeneralFailure) << e.description();
        }
        s.reset();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(kTimeout + 1));
    }
}

// Off the loopback interface a server must speak TLS: one that offers no STARTTLS is refused
// before the password is sent.
TEST(MailFaults, TlsIsRequiredOffLoopback)
{
    std::string address;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) == 0) {
        for (ifaddrs* i = list; i && address.empty(); i = i->ifa_next) {
            if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET)
                continue;
            char text[INET_ADDRSTRLEN] = {0};
            inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr, text, sizeof text);
            if (!isLoopbackHost(text))
                address = text;
        }
        freeifaddrs(list);
    }
    if (address.empty())
        GTEST_SKIP() << "this machine has no address off the loopback interface";
    ScriptedServer imap("* OK fake IMAP\r\n", ScriptedServer::imap(gameMail()), SIZE_MAX, ScriptedServer::Cut::Close,
                        true);
    ScriptedServer smtp("220 fake ESMTP\r\n", ScriptedServer::smtp(), SIZE_MAX, ScriptedServer::Cut::Close, true);
    MailAccount a = fakeAccount(imap.port(), smtp.port());
    a.imapUrl = "imap://" + address + ":" + std::to_string(imap.port());
    a.smtpUrl = "smtp://" + address + ":" + std::to_string(smtp.port());
    MailAccountService s(a);
    try {
        s.signOn();
        ADD_FAILURE() << "signed on in clear text to " << address;
    } catch (const MailError& e) {
        EXPECT_EQ(e.number(), kTlsFailure) << e.description();
    }
    EXPECT_EQ(s.sessionId(), 0);
    for (const auto& step : imap.steps())
        EXPECT_EQ(step.line.find("Pa55-word"), std::string::npos) << "the password went out in clear";
}

// A delete takes away the one message and nothing else: when UID EXPUNGE fails, the failure is
// reported, and a plain EXPUNGE (which removes whatever any client flagged) is sent only to a
// server that cannot expunge single messages at all.
TEST(MailFaults, DeleteNeverFallsBackToAPlainExpunge)
{
    ScriptedServer smtp("220 fake ESMTP\r\n", ScriptedServer::smtp());
    const std::string message = gameMail();
    struct Case {
        const char* what;
        bool uidPlus;
        std::optional<std::string> uidExpungeAnswer;  // nothing: the fake server's OK
        bool deleted;
    } cases[] = {
        {"UID EXPUNGE refused", true, std::string(" NO [SERVERBUG] try later\r\n"), false},
        {"UID EXPUNGE not answered", true, std::string(), false},
        {"UID EXPUNGE works", true, std::nullopt, true},
        {"no UIDPLUS", false, std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedServer imap("* OK fake IMAP\r\n",
                            ScriptedServer::imap(message, [&](const std::string& line) -> std::optional<std::string> {
                                const std::string tag = line.substr(0, line.find(' '));
                                if (line.find(" CAPABILITY") != std::string::npos)
                                    return std::string("* CAPABILITY IMAP4rev1") + (c.uidPlus ? " UIDPLUS" : "") +
                                           "\r\n" + tag + " OK done\r\n";
                                if (line.find(" UID EXPUNGE") != std::string::npos && c.uidExpungeAnswer)
                                    return c.uidExpungeAnswer->empty() ? "" : tag + *c.uidExpungeAnswer;
                                return std::nullopt;
                            }));
        MailAccountService s(fakeAccount(imap.port(), smtp.port()));
        std::string error;
        EXPECT_EQ(scanOnce(s, error), c.deleted ? Deleted : Saved) << error;
        bool plainExpunge = false;
        for (const auto& step : imap.steps())
            plainExpunge = plainExpunge || step.line.ends_with(" EXPUNGE");
        EXPECT_EQ(plainExpunge, !c.uidPlus);
    }
}

// A kept connection that a NAT forgot: the next send, or the next search, does not fail,
// and the mail goes out once.
TEST(MailFaults, OneFreshConnectionWhenTheKeptOneVanished)
{
    const std::string message = gameMail();
    // Where the sign-on ends in what the IMAP server sends: after its answer to CAPABILITY.
    std::size_t imapSignOn = 0;
    {
        ScriptedServer imap("* OK fake IMAP\r\n", ScriptedServer::imap(message));
        ScriptedServer smtp("220 fake ESMTP\r\n", ScriptedServer::smtp());
        MailAccountService s(fakeAccount(imap.port(), smtp.port()));
        s.signOn();
        imapSignOn = imap.bytesSent();
    }
    // Greeting, EHLO and the sign-on's NOOP come through; the first connection then falls silent.
    const std::string smtpSignOn = "220 fake ESMTP\r\n250-fake\r\n250 8BITMIME\r\n250 2.0.0 ok\r\n";
    for (const bool sending : {true, false}) {
        SCOPED_TRACE(sending ? "send" : "search");
        const auto vanishing = [&](bool here) {
            return here ? ScriptedServer::Cut::Vanish : ScriptedServer::Cut::Close;
        };
        ScriptedServer imap("* OK fake IMAP\r\n", ScriptedServer::imap(message), sending ? SIZE_MAX : imapSignOn,
                            vanishing(!sending));
        ScriptedServer smtp("220 fake ESMTP\r\n", ScriptedServer::smtp(), sending ? smtpSignOn.size() : SIZE_MAX,
                            vanishing(sending));
        MailAccountService s(fakeAccount(imap.port(), smtp.port()));
        s.signOn();
        const auto start = std::chrono::steady_clock::now();
        if (sending)
            EXPECT_NO_THROW(s.sendGame("alice@example.test", "Kestrin' Game: 12:00:00", "", ""));
        else
            EXPECT_EQ(s.findReplies("12:00:00").size(), 1u);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(kTimeout + 2));
        int ends = 0;
        for (const auto& step : smtp.steps())
            ends += step.line == ".";
        EXPECT_EQ(ends, sending ? 1 : 0) << "the mail went out once";
    }
}

// A server of another protocol on the port says so at once, in its own words, instead of
// leaving the player waiting for the timeout.
TEST(MailFaults, PortOfAnotherProtocolIsNamedAtOnce)
{
    ScriptedServer ssh("SSH-2.0-OpenSSH_9.2p1 Debian-2\r\n", ScriptedServer::smtp());
    ScriptedServer imap("* OK fake IMAP\r\n", ScriptedServer::imap(gameMail()));
    ScriptedServer smtp("220 fake ESMTP\r\n", ScriptedServer::smtp());
    // The fake serves one connection at a time: the SMTP side gets an IMAP server of its own.
    ScriptedServer imapAsSmtp("* OK fake IMAP\r\n", ScriptedServer::imap(gameMail()));
    struct Case {
        const char* what;
        int imapPort, smtpPort;
        const char* words;
    } cases[] = {
        {"IMAP at an SSH port", ssh.port(), smtp.port(), "not as an IMAP server"},
        {"IMAP at an SMTP port", smtp.port(), smtp.port(), "not as an IMAP server"},
        {"SMTP at an IMAP port", imap.port(), imapAsSmtp.port(), "not as an SMTP server"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MailAccount a = fakeAccount(c.imapPort, c.smtpPort);
        a.timeoutSeconds = 10;
        MailAccountService s(a);
        const auto start = std::chrono::steady_clock::now();
        try {
            s.signOn();
            ADD_FAILURE() << "signed on";
        } catch (const MailError& e) {
            EXPECT_EQ(e.number(), kBadAccount) << e.description();
            EXPECT_NE(e.description().find(c.words), std::string::npos) << e.description();
            EXPECT_EQ(e.description().find("did not answer"), std::string::npos) << e.description();
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    }
}

// A server that takes no UTF-8 in a search still finds a start time in another script: it is
// asked for the ASCII parts, and the subjects tell which hold the whole start time.
TEST(MailFaults, ServerWithoutUtf8SearchStillFindsTheStartTime)
{
    ScriptedServer smtp("220 fake ESMTP\r\n", ScriptedServer::smtp());
    const std::string message = buildMail({"alice@example.test", "bob@example.test", "Kestrin' Game: 12時00分", "hi",
                                           "Kestrin.kgm", std::string(kMaxGameFileSize, 'g')});
    ScriptedServer imap("* OK fake IMAP\r\n",
                        ScriptedServer::imap(message, [](const std::string& line) -> std::optional<std::string> {
                            if (line.find("CHARSET") == std::string::npos)
                                return std::nullopt;
                            return line.substr(0, line.find(' ')) + " BAD [BADCHARSET] no UTF-8 here\r\n";
                        }));
    MailAccountService s(fakeAccount(imap.port(), smtp.port()));
    s.signOn();
    const auto replies = s.findReplies("12時00分");
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].subject, "Kestrin' Game: 12時00分");
    EXPECT_TRUE(s.findReplies("12時01分").empty()) << "the ASCII parts match; the whole does not";
    bool asciiOnly = false;
    for (const auto& step : imap.steps())
        asciiOnly = asciiOnly ||
                    (step.line.find("SEARCH") != std::string::npos && step.line.find("CHARSET") == std::string::npos &&
                     step.line.find("SUBJECT 12 SUBJECT 00") != std::string::npos);
    EXPECT_TRUE(asciiOnly);
}

// The server answers the fetch of the reply with text it says belongs to another message, or
// twice: that text is never taken for the reply, nothing is flagged, and the connection the
// answers came on is dropped (the next command opens a new one).
TEST(MailFaults, FetchAnsweredForAnotherMessageIsRefused)
{
    ScriptedServer smtp("220 fake ESMTP\r\n", ScriptedServer::smtp());
    const std::string message = gameMail();
    const auto literal = [](const std::string& data) { return "{" + std::to_string(data.size()) + "}\r\n" + data; };
    struct Case {
        const char* what;
        std::string answer;  // to UID FETCH 5 (BODY.PEEK[]...), before the tagged OK
        int32_t error;       // 0: read as the reply
    } cases[] = {
        {"another UID", "* 2 FETCH (UID 6 BODY[] " + literal(message) + ")\r\n", kInvalidMessage},
        {"no UID", "* 1 FETCH (BODY[] " + literal(message) + ")\r\n", kInvalidMessage},
        {"the reply twice",
         "* 1 FETCH (UID 5 BODY[] " + literal(message) + ")\r\n* 1 FETCH (UID 5 BODY[] " + literal(message) + ")\r\n",
         kInvalidMessage},
        {"flags of another message first",
         "* 3 FETCH (UID 9 FLAGS (\\Seen))\r\n* 1 FETCH (UID 5 BODY[] " + literal(message) + ")\r\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedServer imap("* OK fake IMAP\r\n",
                            ScriptedServer::imap(message, [&](const std::string& line) -> std::optional<std::string> {
                                if (line.find("BODY.PEEK[]") == std::string::npos)
                                    return std::nullopt;
                                return c.answer + line.substr(0, line.find(' ')) + " OK done\r\n";
                            }));
        MailAccountService s(fakeAccount(imap.port(), smtp.port()));
        s.signOn();
        const auto replies = s.findReplies("12:00:00");
        ASSERT_EQ(replies.size(), 1u);
        int32_t error = 0;
        try {
            s.fetchGameFile(replies[0]);
        } catch (const MailError& e) {
            error = e.number();
        }
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(s.findReplies("12:00:00").size(), 1u) << "the next command works";
        int logins = 0;
        for (const auto& step : imap.steps()) {
            EXPECT_EQ(step.line.find("STORE"), std::string::npos) << step.line;
            logins += step.line.find(" LOGIN ") != std::string::npos;
        }
        EXPECT_EQ(logins, c.error ? 2 : 1) << "a refused answer drops its connection";
    }
}

// The inbox was recreated since the reply was found: UID 5 now names another mail. Neither
// the fetch nor the delete reads or flags anything.
TEST(MailFaults, RenumberedInboxIsNeitherReadNorFlagged)
{
    ScriptedServer smtp("220 fake ESMTP\r\n", ScriptedServer::smtp());
    const std::string message = gameMail();
    std::atomic<int> validity{7};
    ScriptedServer imap("* OK fake IMAP\r\n",
                        ScriptedServer::imap(message, [&](const std::string& line) -> std::optional<std::string> {
                            const std::string tag = line.substr(0, line.find(' '));
                            if (line.find(" STATUS ") != std::string::npos)
                                return "* STATUS INBOX (UIDNEXT 6 UIDVALIDITY " + std::to_string(validity) +
                                       " MESSAGES 1)\r\n" + tag + " OK done\r\n";
                            return std::nullopt;
                        }));
    for (const bool fetched : {false, true}) {
        SCOPED_TRACE(fetched ? "delete after the fetch" : "fetch");
        validity = 7;
        MailAccountService s(fakeAccount(imap.port(), smtp.port()));
        s.signOn();
        const auto replies = s.findReplies("12:00:00");
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(replies[0].uidValidity, 7u);
        if (fetched)
            s.fetchGameFile(replies[0]);
        const std::size_t before = imap.steps().size();
        validity = 8;
        try {
            if (fetched)
                s.deleteReply(replies[0]);
            else
                s.fetchGameFile(replies[0]);
            ADD_FAILURE() << "acted on a renumbered inbox";
        } catch (const MailError& e) {
            EXPECT_EQ(e.number(), kMailboxChanged) << e.description();
        }
        const auto steps = imap.steps();
        for (std::size_t i = before; i < steps.size(); ++i) {
            EXPECT_EQ(steps[i].line.find("STORE"), std::string::npos) << steps[i].line;
            EXPECT_EQ(steps[i].line.find("FETCH"), std::string::npos) << steps[i].line;
        }
    }
}

// Each step of a sign-on has the account's timeout once, and the error says which step ran
// out: a name that takes long to resolve, a server that never greets. A connection that
// failed on its first use is not tried again as if it had been a kept one.
TEST(MailFaults, SignOnTimeoutsAreNotDoubledAndSayWhatRanOut)
{
    ScriptedServer smtp("220 fake ESMTP\r\n", ScriptedServer::smtp());
    ScriptedServer silent("* OK fake IMAP\r\n", ScriptedServer::imap(gameMail()), 0, ScriptedServer::Cut::Stall);
    const auto stalledResolver = [](const std::string&, int port) {
        std::this_thread::sleep_for(std::chrono::seconds(3 * kTimeout));
        return systemResolve("127.0.0.1", port);
    };
    struct Case {
        const char* what;
        int port;
        Resolver resolve;
        const char* words;
    } cases[] = {
        {"a name that resolves slowly", silent.port(), stalledResolver, "could not be looked up within 2 seconds"},
        {"a server that never greets", silent.port(), {}, "did not answer the greeting within 2 seconds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MailAccount a = fakeAccount(c.port, smtp.port());
        a.imapUrl = "imap://localhost:" + std::to_string(c.port);
        MailAccountService s(a, {c.resolve});
        const auto start = std::chrono::steady_clock::now();
        try {
            s.signOn();
            ADD_FAILURE() << "signed on";
        } catch (const MailError& e) {
            EXPECT_EQ(e.number(), kGeneralFailure);
            EXPECT_NE(e.description().find(c.words), std::string::npos) << e.description();
        }
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_GE(took, std::chrono::seconds(kTimeout) - std::chrono::milliseconds(100));
        EXPECT_LT(took, std::chrono::milliseconds(kTimeout * 1000 + 700)) << "the timeout ran more than once";
    }
}

// Token sign-in on servers the test stack cannot be: one that offers only the older XOAUTH2
// (libetpan's own exchange, a refusal answered with the empty line it asks for), and one that
// offers no token mechanism at all.
TEST(MailFaults, TokenSignInWithoutOAuthBearer)
{
    // "user=bob@example.test^Aauth=Bearer good-token^A^A" in base64
    const std::string goodResponse = "dXNlcj1ib2JAZXhhbXBsZS50ZXN0AWF1dGg9QmVhcmVyIGdvb2QtdG9rZW4BAQ==";
    const struct {
        const char* what;
        const char* capabilities;
        const char* token;
        int32_t error;  // 0: signs on
        const char* says;
    } cases[] = {
        {"XOAUTH2, good token", "IMAP4rev1 SASL-IR AUTH=XOAUTH2", "good-token", 0, ""},
        {"XOAUTH2, refused token", "IMAP4rev1 SASL-IR AUTH=XOAUTH2", "stale-token", kLoginFailed,
         "sign-in token of the desktop account was refused"},
        {"no token mechanism", "IMAP4rev1 AUTH=PLAIN", "good-token", kLoginFailed, "offers no sign-in with a token"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto tag = std::make_shared<std::string>();
        const std::string capabilities = c.capabilities;
        ScriptedServer imap(
            "* OK fake IMAP\r\n",
            ScriptedServer::imap(
                gameMail(), [tag, capabilities, goodResponse](const std::string& line) -> std::optional<std::string> {
                    const std::string t = line.substr(0, line.find(' '));
                    if (line.find(" CAPABILITY") != std::string::npos)
                        return "* CAPABILITY " + capabilities + "\r\n" + t + " OK done\r\n";
                    if (line.find(" AUTHENTICATE XOAUTH2 ") != std::string::npos) {
                        if (line == t + " AUTHENTICATE XOAUTH2 " + goodResponse)
                            return t + " OK signed on\r\n";
                        *tag = t;  // the refusal comes after the client's empty answer
                        return std::string("+ eyJzdGF0dXMiOiI0MDEifQ==\r\n");
                    }
                    if (line.empty() && !tag->empty())
                        return *tag + " NO [AUTHENTICATIONFAILED] Authentication failed.\r\n";
                    return std::nullopt;
                }));
        MailAccount a = fakeAccount(imap.port(), 1);
        a.password.clear();
        a.accessToken = c.token;
        ImapConnection connection(a);
        try {
            connection.open();
            EXPECT_EQ(c.error, 0) << "signed on";
        } catch (const MailError& e) {
            EXPECT_EQ(e.number(), c.error) << e.description();
            EXPECT_NE(e.description().find(c.says), std::string::npos) << e.description();
            EXPECT_EQ(e.description().find(c.token), std::string::npos) << e.description();
        }
        for (const auto& step : imap.steps())
            EXPECT_EQ(step.line.find("LOGIN"), std::string::npos) << "a password login was tried: " << step.line;
    }
}
