// Challenges and declines in the real loopback Dovecot inbox: what is listed, in which order,
// with whose address; what is not a challenge, said once; and that finding them reads no mail
// as read and deletes nothing. Tests share the inboxes, so each looks only at its own games.
#include "MailStack.h"
#include "MailTestHelpers.h"
#include "RawImap.h"
#include "ChallengeMail.h"

#include "mail/MailAccountService.h"
#include "mail/MailMessage.h"

#include "game/Challenge.h"
#include "game/GameFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

using namespace kestrin;
using namespace kestrin::mail;
using namespace kestrin::mail::test;
using namespace std::chrono_literals;

namespace {

/// Ann's first move of the game `startTime`.
game::GameFileContents firstMove(const std::string& startTime)
{
    // The valid first move that the cases below start from. The cases "turn 2" and "a Local game"
    // alter just turnNumber or gameStyle, so a refusal can be put down to that one field.
    game::GameFileContents g;
    g.turnNumber = 1;
    g.currentPlayer = 2;
    g.cells[44] = "10";
    g.player1Name = "Ann";
    g.player2Name = "Bob";
    g.gameStartTime = startTime;
    g.gameStyle = 0;
    return g;
}

std::string bytesOf(const game::GameFileContents& g)
{
    // Copied as a range rather than as a C string, so a zero byte inside the file does not end the
    // result early.
    const auto bytes = game::encodeGameFile({}, g, true);
    return {bytes.begin(), bytes.end()};
}

/// The challenges of the given games only: other tests' mail shares the inbox.
std::vector<FoundChallenge> ofGames(const std::vector<FoundChallenge>& found, const std::vector<std::string>& games)
{
    // Filtering keeps the order of `found`, so what the tests check about the order still speaks
    // for findChallenges itself.
    std::vector<FoundChallenge> out;
    std::copy_if(found.begin(), found.end(), std::back_inserter(out), [&](const FoundChallenge& c) {
        return std::find(games.begin(), games.end(), c.startTime) != games.end();
    });
    return out;
}

/// Delivery runs behind SMTP: asks until `until` holds.
template <typename Found>
Found askUntil(const std::function<Found()>& ask, const std::function<bool(const Found&)>& until)
{
    // Asks at least once and gives back the last answer even when the time ran out, so callers
    // must check the result themselves. The limit is looked at between asks only: an ask that is
    // slow may run past the 15 seconds.
    const auto end = std::chrono::steady_clock::now() + 15s;
    Found found = ask();
    while (!until(found) && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(100ms);
        found = ask();
    }
    return found;
}

bool unread(RawImap& raw, uint32_t uid) { return raw.unread(uid); }

// Holds a game file on disk for as long as the object lives. Keep it alive until the mail with its
// path has been sent; the unique token keeps the files of different tests apart.
class GameFileOnDisk {
public:
    explicit GameFileOnDisk(const std::string& bytes)
        : m_path(std::filesystem::temp_directory_path() / ("kestrin-challenge-" + uniqueToken() + ".kgm"))
    {
        // The unnamed stream is flushed and closed at the end of this statement, so the file is
        // complete before path() can be handed out. Binary mode keeps line-end bytes as they are.
        std::ofstream(m_path, std::ios::binary) << bytes;
    }
    ~GameFileOnDisk() { std::filesystem::remove(m_path); }
    std::string path() const { return m_path.string(); }

private:
    std::filesystem::path m_path;
};

}  // namespace

// A challenge as the program mails it, and one whose sender wants answers elsewhere: both
// listed newest first with the address to answer, both still unread and in the inbox.
TEST(MailChallenges, ListedNewestFirstUnreadAndKept)
{
    REQUIRE_MAILSTACK();
    // Two games for two ways in: `mailed` goes through Alice's service and SMTP, `written` is put
    // straight into Bob's inbox with headers the test chooses.
    const std::string mailed = uniqueToken();
    const std::string written = uniqueToken();
    const std::string mailedFile = bytesOf(firstMove(mailed));
    const GameFileOnDisk file(mailedFile);
    {
        MailAccountService alice(account("alice"));
        alice.signOn();
        alice.sendGame("bob@example.test", game::challengeSubject("Ann", QString::fromStdString(mailed)).toStdString(),
                       " \nHello!", file.path());
    }
    // A second connection to the same inbox, so flags and deletions are checked without relying on
    // the service under test.
    RawImap raw("bob@example.test", "bob-pw");
    MailAccountService bob(account("bob"));
    bob.signOn();
    // The result type is named because a lambda cannot be deduced to a std::function of Found.
    const auto delivered = askUntil<std::vector<FoundChallenge>>(
        [&] { return ofGames(bob.findChallenges(), {mailed}); }, [](const auto& f) { return !f.empty(); });
    // Must stop the test here on failure, since delivered[0] is read next.
    ASSERT_EQ(delivered.size(), 1u);
    Cleanup cleanup{raw, {delivered[0].mail.id}};
    // Appended only after the mailed challenge was found, so this one is surely the newer. From
    // and Reply-To name different addresses, which lets the sender check below tell which header
    // was used.
    const uint32_t later =
        raw.append(mailWith(challengeHeaders(written, "=?utf-8?q?Ann_=E2=80=AEevil?= <ann@example.test>") +
                                "Reply-To: \"Ann, at home\" <ann.home@example.test>\r\n",
                            {{"Kestrin.kgm", bytesOf(firstMove(written))}}));
    cleanup.uids.push_back(later);

    const auto found = ofGames(bob.findChallenges(), {mailed, written});
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].mail.id, later) << "newest first";
    EXPECT_EQ(found[0].sender, "ann.home@example.test");
    EXPECT_EQ(found[0].startTime, written);
    EXPECT_EQ(found[1].mail.id, delivered[0].mail.id);
    EXPECT_EQ(found[1].sender, "alice@example.test");
    // Spelled out instead of built with challengeSubject, so a change of the wording fails here
    // rather than passing on both sides.
    EXPECT_EQ(found[1].mail.subject, "You've been challenged to a game of Kestrin' by Ann, Game: " + mailed);
    EXPECT_EQ(found[1].startTime, mailed);
    EXPECT_EQ(found[1].challenger, "Ann");
    for (const auto& c : found) {
        // An IMAP uid means something only together with the mailbox's UIDVALIDITY, which is never
        // zero, so a zero would mean it was not filled in.
        EXPECT_NE(c.mail.uidValidity, 0u);
        EXPECT_TRUE(unread(raw, c.mail.id)) << "found with BODY.PEEK only";
    }
    EXPECT_EQ(readFile(bob.fetchGameFile(found[1].mail)), mailedFile) << "the challenge's file, to accept it";
    // Compares whole entries in order: a search must not use up a challenge or change what the
    // next one reports.
    EXPECT_EQ(ofGames(bob.findChallenges(), {mailed, written}), found) << "found again, as it is";
    // Checked again because a download and a second search came in between; neither may mark a
    // mail as read or remove it.
    for (const auto& c : found) {
        EXPECT_TRUE(raw.has(c.mail.id)) << "nothing deleted";
        EXPECT_TRUE(unread(raw, c.mail.id));
    }
}

// Mail that looks like a challenge but is none is not listed, and is said once; hostile names
// are only data. The real challenge next to each is listed every time.
TEST(MailChallenges, WhatIsNoChallenge)
{
    REQUIRE_MAILSTACK();
    // The change is made before encoding, so the file stays well formed and differs in that field
    // alone. Cases that damage the bytes themselves do so to the returned string.
    const auto file = [](const std::string& time, const std::function<void(game::GameFileContents&)>& change) {
        game::GameFileContents g = firstMove(time);
        change(g);
        return bytesOf(g);
    };
    const auto plain = [](game::GameFileContents&) {};
    // One crafted mail and what is expected of it. `mail` is a function because each case gets a
    // fresh game time. The last two members count only when `listed` is true. Cases are filled by
    // position, so the order of the members matters.
    struct Case {
        const char* what;
        std::function<std::string(const std::string& time)> mail;
        bool listed;
        const char* challenger = "Ann";
        const char* sender = "alice@example.test";
    };
    const Case cases[] = {
        {"turn 2",
         [&](const std::string& t) {
             return mailWith(challengeHeaders(t),
                             {{"Kestrin.kgm", file(t, [](game::GameFileContents& g) { g.turnNumber = 2; })}});
         },
         false},
        {"a Local game",
         [&](const std::string& t) {
             return mailWith(challengeHeaders(t),
                             {{"Kestrin.kgm", file(t, [](game::GameFileContents& g) { g.gameStyle = 1; })}});
         },
         false},
        {"two attachments",
         [&](const std::string& t) {
             // The first attachment alone would make a challenge; a harmless text file beside it
             // is enough to rule the mail out.
             return mailWith(challengeHeaders(t), {{"Kestrin.kgm", file(t, plain)}, {"notes.txt", "hello"}});
         },
         false},
        {"two game files",
         [&](const std::string& t) {
             return mailWith(challengeHeaders(t), {{"Kestrin.kgm", file(t, plain)}, {"Kestrin.kgm", file(t, plain)}});
         },
         false},
        {"no attachment", [&](const std::string& t) { return mailWith(challengeHeaders(t), {}); }, false},
        {"an attachment that is no game file",
         [&](const std::string& t) {
             // The bytes are those of a valid first move, so it is the attachment's name that
             // decides.
             return mailWith(challengeHeaders(t), {{"Kestrin.exe", file(t, plain)}});
         },
         false},
        {"a game file cut short",
         [&](const std::string& t) {
             // Cuts something off only while an encoded file is longer than 9000 bytes; substr
             // would hand back a shorter one whole, and the case would then send a real challenge.
             return mailWith(challengeHeaders(t), {{"Kestrin.kgm", file(t, plain).substr(0, 9000)}});
         },
         false},
        {"a huge attachment",
         [&](const std::string& t) {
             // The padding alone is as long as the limit, so the message exceeds it whatever the
             // size of the game file.
             return mailWith(challengeHeaders(t),
                             {{"Kestrin.kgm", file(t, plain) + std::string(MailAccountService::kMaxMessageSize, 'x')}});
         },
         false},
        {"a subject naming another game",
         [&](const std::string& t) {
             // For the time "123" the subject says "1239" while the file still says "123": each is
             // fine by itself, and only comparing them shows the mismatch.
             return mailWith(challengeHeaders(t + "9"), {{"Kestrin.kgm", file(t, plain)}});
         },
         false},
        {"no one to answer",
         [&](const std::string& t) {
             // An address group without members: the From header is there but holds no address.
             return mailWith(challengeHeaders(t, "undisclosed-recipients:;"), {{"Kestrin.kgm", file(t, plain)}});
         },
         false},
        {"not the subject of a challenge",
         [&](const std::string& t) {
             return mailWith("From: alice@example.test\r\nSubject: Re: You've been challenged to a game of Kestrin' by "
                             "Ann, Game: " +
                                 t + "\r\n",
                             {{"Kestrin.kgm", file(t, plain)}});
         },
         false},
        {"a name with markup and line breaks",
         [&](const std::string& t) {
             return mailWith(challengeHeaders(t), {{"Kestrin.kgm", file(t, [](game::GameFileContents& g) {
                                                        g.player1Name = "<b>Ann</b>\r\nFrom: eve";
                                                    })}});
         },
         true, "<b>Ann</b>\r\nFrom: eve"},
        {"a name that turns the text around",
         [&](const std::string& t) {
             // U+202E is Unicode's right-to-left override. It is expected back unchanged, so
             // whoever displays the name has to deal with it.
             return mailWith(
                 challengeHeaders(t),
                 {{"Kestrin.kgm", file(t, [](game::GameFileContents& g) { g.player1Name = "\u202Eenna"; })}});
         },
         true, "\u202Eenna"},
        {"a sender whose name is another address",
         [&](const std::string& t) {
             // The quoted name holds an address, a folded line and "<x>"; the address that counts
             // is the one in angle brackets after the closing quote.
             return mailWith(challengeHeaders(t, "\"eve@example.test\r\n <x>\" <alice@example.test>"),
                             {{"Kestrin.kgm", file(t, plain)}});
         },
         true},
        {"a sender address that is no address",
         [&](const std::string& t) {
             // Neither header can help out the other: From has no @ and the Reply-To address has a
             // space in it.
             return mailWith(challengeHeaders(t, "Eve <eve at example>") + "Reply-To: <a b@example.test>\r\n",
                             {{"Kestrin.kgm", file(t, plain)}});
         },
         false},
        {"a sender shown with a long hostile name",
         [&](const std::string& t) {
             return mailWith(challengeHeaders(t, "\"" + std::string(5000, 'E') + "\" <alice@example.test>"),
                             {{"Kestrin.kgm", file(t, plain)}});
         },
         true},
    };
    RawImap raw("bob@example.test", "bob-pw");
    // One service for every case, as the program keeps one: what it learnt of the mails of
    // earlier cases must not spill over.
    MailAccountService bob(account("bob"));
    bob.signOn();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string real = uniqueToken();
        const std::string crafted = uniqueToken();
        const uint32_t realUid =
            raw.append(mailWith(challengeHeaders(real), {{"Kestrin.kgm", bytesOf(firstMove(real))}}));
        // Appended second, so if it is listed it comes first, and the real challenge is at the
        // back of the list in either case.
        const uint32_t craftedUid = raw.append(c.mail(crafted));
        Cleanup cleanup{raw, {realUid, craftedUid}};

        std::vector<std::string> notices;
        // The space after the uid keeps message 12 from matching a line about message 123. `bob`
        // outlives `notices`, so every pass sets the log anew before it searches.
        bob.setNoticeLog([&](const std::string& line) {
            if (line.find("message " + std::to_string(craftedUid) + " ") != std::string::npos)
                notices.push_back(line);
        });
        // The second scan shows that the real challenge is listed again and that a refusal is not
        // repeated: a notice per scan would make two.
        for (int scan = 0; scan < 2; ++scan) {
            const auto found = ofGames(bob.findChallenges(), {real, crafted});
            ASSERT_EQ(found.size(), c.listed ? 2u : 1u);
            EXPECT_EQ(found.back().mail.id, realUid);
            if (c.listed) {
                EXPECT_EQ(found[0].mail.id, craftedUid);
                EXPECT_EQ(found[0].challenger, c.challenger) << "as the file names them";
                EXPECT_EQ(found[0].sender, c.sender);
            }
        }
        // A subject that is no challenge's is passed over without a word; the others are said.
        const bool said = !c.listed && std::string(c.what) != "not the subject of a challenge";
        EXPECT_EQ(notices.size(), said ? 1u : 0u) << "said once";
        EXPECT_TRUE(unread(raw, craftedUid));
        EXPECT_TRUE(raw.has(craftedUid)) << "nothing deleted";
    }
}

// The invited player declines with a mail that carries no game file; the challenger's
// program finds it among the mails of that game, and its reply scan cannot load it.
TEST(MailChallenges, ADeclineIsFoundForItsGameAndChangesNoFile)
{
    REQUIRE_MAILSTACK();
    const std::string game = uniqueToken();
    const std::string other = uniqueToken();
    const QString time = QString::fromStdString(game);
    {
        MailAccountService bob(account("bob"));
        bob.signOn();
        // The empty path is what makes this a mail without a game file.
        bob.sendGame("alice@example.test", game::declineSubject(time).toStdString(),
                     game::declineBody("Bob", time).toStdString(), "");
    }
    RawImap raw("alice@example.test", "alice-pw");
    Cleanup cleanup{raw, {}};
    // Three near misses, each wrong in one point: the game's subject without "declined", a decline
    // of another game, and a decline with "Re: " before it.
    cleanup.uids.push_back(
        raw.append("From: bob@example.test\r\nSubject: Kestrin' Game: " + game + "\r\n\r\nreply\r\n"));
    cleanup.uids.push_back(raw.append(
        "From: bob@example.test\r\nSubject: " + game::declineSubject(QString::fromStdString(other)).toStdString() +
        "\r\n\r\nanother game\r\n"));
    cleanup.uids.push_back(raw.append(
        "From: bob@example.test\r\nSubject: Re: " + game::declineSubject(time).toStdString() + "\r\n\r\nnot ours\r\n"));

    MailAccountService alice(account("alice"));
    alice.signOn();
    const auto declines = askUntil<std::vector<Reply>>([&] { return alice.findDeclines(game); },
                                                       [](const auto& d) { return !d.empty(); });
    // If a near miss were taken for a decline, it could end the waiting before the real one
    // arrives; then this count may still be 1, but the subject check below fails.
    ASSERT_EQ(declines.size(), 1u);
    cleanup.uids.push_back(declines[0].id);
    EXPECT_EQ(declines[0].subject, "Kestrin' Game: " + game + " declined");
    EXPECT_NE(declines[0].uidValidity, 0u);
    EXPECT_TRUE(unread(raw, declines[0].id));

    // The reply scan sees it among the mails of the game, but there is no file to load.
    const auto replies = alice.findReplies(game);
    ASSERT_NE(std::find_if(replies.begin(), replies.end(), [&](const Reply& r) { return r.id == declines[0].id; }),
              replies.end());
    // The order matters: the download fails first, so no file of this mail was saved, and
    // deleteReply then refuses with kNotSaved and leaves the mail in the inbox.
    EXPECT_EQ(errorOf([&] { alice.fetchGameFile(declines[0]); }), kAttachmentNotFound);
    EXPECT_EQ(errorOf([&] { alice.deleteReply(declines[0]); }), kNotSaved);
    EXPECT_TRUE(raw.has(declines[0].id));
    // A line break ends a command line in IMAP, so a game time that contains one has to be
    // refused, not searched for.
    EXPECT_EQ(errorOf([&] { alice.findDeclines("14:03\r\n27"); }), kGeneralFailure) << "no control characters";
}
