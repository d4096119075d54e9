// Servers that break off or fall silent mid-transfer: a clear error within the timeout,
// never a crash, a hang, a half-saved game file or a deleted message.
#include "ScriptedServer.h"

#include "mail/MailAccountService.h"
#include "mail/MailMessage.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <chrono>
#include <memory>

using namespace kestrin::mail;
using namespace kestrin::mail::test;

namespace {

constexpr int kTimeout = 2;

std::string gameMail() {
    return buildMail({"alice@example.test", "bob@example.test", "Kestrin' Game: 12:00:00", "hi", "Kestrin.kgm",
                      std::string(kMaxGameFileSize, 'g')});
}

MailAccount fakeAccount(int imapPort, int smtpPort) {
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
enum Reached { SignedOn = 1, Fetched, SubjectRead, Saved, Deleted };

Reached scanOnce(MailService& s, std::string& error) {
    int reached = 0;
    try {
        s.signOn();
        s.setMessagesSessionId(s.sessionId());
        reached = SignedOn;
        s.setFetchSubjectFilter("12:00:00");
        s.fetch();
        reached = Fetched;
        s.setMessageIndex(0);
        s.subject();
        reached = SubjectRead;
        s.attachmentPathName();
        reached = Saved;
        s.deleteMessage(0);
        reached = Deleted;
    } catch (const MailError& e) {
        error = std::to_string(e.number()) + " " + e.description();
    }
    // A failed read never counts as saved: delete is still refused.
    if (reached < Saved && reached >= Fetched) {
        try {
            s.deleteMessage(0);
            ADD_FAILURE() << "deleted a message whose game file was not saved";
        } catch (const MailError&) {
        }
    }
    return static_cast<Reached>(reached);
}

}  // namespace

TEST(MailFaults, ImapConnectionCutAtChosenBytes) {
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
            else if (step.line.find("BODY[]") != std::string::npos)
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
        {"in the subject", subjectAt + 30, Fetched},
        {"early in the message", bodyAt + 100, SubjectRead},
        {"late in the message", bodyAt + message.size() - 10, SubjectRead},
        {"before the message's final OK", bodyAt + message.size() + 30, SubjectRead},
    };
    for (const ScriptedServer::Cut mode : {ScriptedServer::Cut::Close, ScriptedServer::Cut::Stall}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.where) + (mode == ScriptedServer::Cut::Stall ? ", then silent" : ", then closed"));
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

TEST(MailFaults, SmtpConnectionCutDuringTheMail) {
    ScriptedServer imap("* OK fake IMAP\r\n", ScriptedServer::imap(gameMail()));
    // Greeting, EHLO, NOOP of the sign-on, then MAIL, RCPT, DATA's 354: cut before "queued".
    const std::string before = "220 fake ESMTP\r\n250-fake\r\n250 8BITMIME\r\n250 2.0.0 ok\r\n250 2.0.0 ok\r\n"
                                "250 2.0.0 ok\r\n354 go ahead\r\n";
    for (const ScriptedServer::Cut mode : {ScriptedServer::Cut::Close, ScriptedServer::Cut::Stall}) {
        ScriptedServer smtp("220 fake ESMTP\r\n", ScriptedServer::smtp(), before.size() + 5, mode);
        auto s = std::make_unique<MailAccountService>(fakeAccount(imap.port(), smtp.port()));
        s->signOn();
        s->setMessagesSessionId(s->sessionId());
        s->compose();
        s->setSubject("Kestrin' Game: 12:00:00");
        s->setRecipientAddress("alice@example.test");
        const auto start = std::chrono::steady_clock::now();
        try {
            s->send();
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
TEST(MailFaults, TlsIsRequiredOffLoopback) {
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
