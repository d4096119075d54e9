// Mail crafted by anyone who can write to the player's inbox, and an inbox renumbered under
// the game's feet, against the real loopback Dovecot: a mail is only ever read as a mail,
// one unreadable mail never stops the search, and no mail is deleted but the reply.
#include "MailStack.h"
#include "MailTestHelpers.h"
#include "RawImap.h"

#include "mail/MailAccountService.h"
#include "mail/MailMessage.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sys/wait.h>

using namespace kestrin::mail;
using namespace kestrin::mail::test;
using namespace std::chrono_literals;

namespace {

std::string replyMail(const std::string& subject, char seed)
{
    return buildMail({"alice@example.test", "bob@example.test", subject, "your move", "Kestrin.kgm", gameBytes(seed)});
}

std::string replace(std::string text, const std::string& what, const std::string& with)
{
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

std::vector<uint32_t> idsOf(const std::vector<Reply>& replies)
{
    std::vector<uint32_t> ids;
    for (const auto& r : replies)
        ids.push_back(r.id);
    return ids;
}

}  // namespace

// A mail whose text looks like the server's answers — lines that start with the tags the
// game's commands carry, an ESEARCH naming 300,000 messages, a FETCH of another message,
// literals announced inside it — is read as a mail: the next search finds exactly what is
// there, at once, and the reply next to it is read and deleted alone.
TEST(HostileMail, AnswerShapedTextIsReadAsMail)
{
    REQUIRE_MAILSTACK();
    std::string tagged;
    for (int i = 0; i < 200; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "A%03d OK done\r\n%d OK done\r\n", i, i + 1);
        tagged += line;
    }
    struct Case {
        const char* what;
        std::string message;  // @T@ stands for the start time
    } cases[] = {
        {"tagged answers and a huge ESEARCH",
         "From: mallory@example.test\r\nSubject: Kestrin' Game: @T@\r\n\r\n* ESEARCH (TAG \"x\") UID ALL 1:300000\r\n" +
             tagged},
        {"the FETCH of another message",
         "From: mallory@example.test\r\nSubject: Kestrin' Game: @T@\r\n\r\n)\r\n* 1 FETCH (UID 183 BODY[] {44}\r\n"
         "Subject: Kestrin' Game: @T@ phantom\r\n\r\n)\r\n9 OK done\r\n* SEARCH 1 2 3 183\r\n"},
        {"literals announced inside the text",
         "From: mallory@example.test\r\nSubject: Kestrin' Game: @T@\r\n\r\n{300000}\r\n* 3 FETCH (BODY[] {2}\r\n"
         "\r\n)\r\n{5+}\r\nabc\r\n* BYE going away\r\n12 NO stop\r\n"},
        {"answers folded into the subject",
         "From: mallory@example.test\r\nSubject: Kestrin' Game: @T@\r\n 9 OK done\r\n * SEARCH 183\r\n"
         " A001 OK {12}\r\n\r\nbody\r\n"},
    };
    RawImap raw("bob@example.test", "bob-pw");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string token = uniqueToken();
        const uint32_t reply = raw.append(replyMail("Kestrin' Game: " + token, 3));
        const uint32_t crafted = raw.append(replace(c.message, "@T@", token));
        Cleanup cleanup{raw, {reply, crafted}};

        MailAccountService bob(account("bob"));
        bob.signOn();
        const auto start = std::chrono::steady_clock::now();
        const auto found = bob.findReplies(token);
        ASSERT_EQ(idsOf(found), (std::vector<uint32_t>{reply, crafted}));
        EXPECT_EQ(found[0].subject, "Kestrin' Game: " + token);
        // Reading the crafted mail's text, as the scan does with any match...
        EXPECT_EQ(errorOf([&] { bob.fetchGameFile(found[1]); }), kAttachmentNotFound);
        // ...leaves nothing behind that a later command could take for its answer.
        EXPECT_EQ(bob.findReplies(token), found);
        EXPECT_EQ(readFile(bob.fetchGameFile(found[0])), gameBytes(3));
        EXPECT_EQ(bob.findReplies(token), found);
        bob.deleteReply(found[0]);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 10s) << "a storm of commands";
        EXPECT_FALSE(raw.has(reply));
        EXPECT_TRUE(raw.has(crafted)) << "only the reply is deleted";
        EXPECT_EQ(idsOf(bob.findReplies(token)), (std::vector<uint32_t>{crafted}));
    }
}

// A subject too long for any reply makes that one mail no reply, said once; a long one that
// can be read is listed as it is. Either way the search goes on and finds the real reply,
// whose UID is lower, every time.
TEST(HostileMail, LongSubjectsStopOnlyTheirOwnMail)
{
    REQUIRE_MAILSTACK();
    const auto folded = [](std::size_t bytes, const std::string& token) {
        std::string s = "Kestrin' Game: " + token;
        while (s.size() < bytes)
            s += "\r\n " + std::string(70, 'w');
        return s;
    };
    struct Case {
        const char* what;
        std::function<std::string(const std::string&)> subject;
        bool listed;
    } cases[] = {
        {"17,000 characters unfolded",
         [](const std::string& t) { return "Kestrin' Game: " + t + std::string(17000, 'x'); }, true},
        {"70 KB folded", [&](const std::string& t) { return folded(70 * 1024, t); }, false},
        {"70 KB on one line", [](const std::string& t) { return "Kestrin' Game: " + t + std::string(70 * 1024, 'y'); },
         false},
    };
    RawImap raw("bob@example.test", "bob-pw");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string token = uniqueToken();
        const uint32_t reply = raw.append(replyMail("Kestrin' Game: " + token, 5));
        const uint32_t longOne =
            raw.append("From: mallory@example.test\r\nSubject: " + c.subject(token) + "\r\n\r\nhi\r\n");
        Cleanup cleanup{raw, {reply, longOne}};

        MailAccountService bob(account("bob"));
        std::mutex mutex;
        std::vector<std::string> notices;
        bob.setNoticeLog([&](const std::string& line) {
            std::lock_guard lock(mutex);
            notices.push_back(line);
        });
        bob.signOn();
        for (int scan = 0; scan < 3; ++scan) {
            const auto found = bob.findReplies(token);
            ASSERT_FALSE(found.empty());
            EXPECT_EQ(found[0].id, reply);
            EXPECT_EQ(found[0].subject, "Kestrin' Game: " + token);
            EXPECT_EQ(found.size(), c.listed ? 2u : 1u);
        }
        EXPECT_EQ(notices.size(), c.listed ? 0u : 1u) << "said at most once";
        if (!notices.empty()) {
            EXPECT_NE(notices[0].find(std::to_string(longOne)), std::string::npos) << notices[0];
        }
        EXPECT_EQ(readFile(bob.fetchGameFile(bob.findReplies(token)[0])), gameBytes(5));
    }
}

// The inbox gets another UIDVALIDITY (Dovecot's doveadm sets it) between finding the reply
// (carol's inbox: renumbering ends every session on it, and the other tests use alice's and bob's)
// and deleting it: the delete and the fetch refuse with kMailboxChanged and touch nothing,
// and a new search finds the reply under the new numbering.
TEST(HostileMail, RenumberedInboxIsNeverActedOn)
{
    REQUIRE_MAILSTACK();
    const std::string conf = mailStackDir() + "/dovecot/dovecot.conf";
    RawImap raw("carol@example.test", "carol-pw");
    const std::string token = uniqueToken();
    const uint32_t reply = raw.append(replyMail("Kestrin' Game: " + token, 6));
    const uint32_t contract =
        raw.append("From: boss@example.test\r\nSubject: Important: contract " + token + "\r\n\r\nsign it\r\n");
    Cleanup cleanup{raw, {reply, contract}};

    MailAccountService carol(account("carol"));
    carol.signOn();
    const auto found = carol.findReplies("Kestrin' Game: " + token);
    ASSERT_EQ(idsOf(found), std::vector<uint32_t>{reply});
    ASSERT_NE(found[0].uidValidity, 0u);
    carol.fetchGameFile(found[0]);

    const std::string renumber = "doveadm -c '" + conf + "' mailbox update -u carol@example.test --uid-validity " +
                                 std::to_string(found[0].uidValidity + 1) + " INBOX";
    const int status = std::system(renumber.c_str());
    if (status != 0)
        GTEST_SKIP() << "doveadm could not renumber the inbox: " << renumber;

    EXPECT_EQ(errorOf([&] { carol.deleteReply(found[0]); }), kMailboxChanged);
    EXPECT_EQ(errorOf([&] { carol.fetchGameFile(found[0]); }), kMailboxChanged);
    RawImap look("carol@example.test", "carol-pw");
    EXPECT_TRUE(look.has(reply));
    EXPECT_TRUE(look.has(contract)) << "another mail was touched";
    // Searched again, the reply is found under the new numbering and can go.
    const auto again = carol.findReplies("Kestrin' Game: " + token);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].uidValidity, found[0].uidValidity + 1);
    EXPECT_EQ(readFile(carol.fetchGameFile(again[0])), gameBytes(6));
    carol.deleteReply(again[0]);
    EXPECT_FALSE(look.has(reply));
    EXPECT_TRUE(look.has(contract));
}
