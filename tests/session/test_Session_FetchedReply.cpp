// The reply the scan wrote over the game file, handed to the session: the load takes it once,
// and it names the very file written from it, which alone lets the load delete the mail.
#include "SessionParts.h"

#include <game/ReplyRule.h>
#include <session/FetchedReply.h>
#include <session/GameSession.h>

#include <gtest/gtest.h>

namespace kestrin::session::testing {
namespace {

// The leading number is what a mail is deleted by, as the 7 in the scan test below shows; the
// tests here tell replies apart by it.
const mail::Reply kReply{41, "Kestrin' Game: 14:03:27", 1, {}};

TEST(SessionFetchedReply, EveryLoadTakesItOnceAndANewerOneTakesItsPlace)
{
    GameSession session;
    EXPECT_FALSE(session.takeFetchedReply()) << "nothing fetched yet";

    // Two replies are set before one is taken. They share path and subject, so only the number 42
    // and the bytes "second" can show which one the session kept.
    session.setFetchedReply({kReply, QStringLiteral("/tmp/a.kgm"), "first"});
    const mail::Reply newer{42, kReply.subject, 1, {}};
    session.setFetchedReply({newer, QStringLiteral("/tmp/a.kgm"), "second"});
    ASSERT_TRUE(session.hasFetchedReply());
    const std::optional<FetchedReply> taken = session.takeFetchedReply();
    // Must stop the test when empty, since the lines below dereference the optional.
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->reply, newer);
    EXPECT_EQ(taken->bytes, "second");
    EXPECT_FALSE(session.hasFetchedReply());
    EXPECT_FALSE(session.takeFetchedReply()) << "a later load finds nothing to delete";
}

TEST(SessionFetchedReply, OnlyTheVeryFileWrittenFromTheReplyLetsItGo)
{
    // Path and bytes are both handed to the check, so no file has to exist under these names.
    const FetchedReply fetched{kReply, QStringLiteral("/games/game.kgm"), "the reply's bytes"};
    struct Case {
        const char* what;
        QString path;
        QByteArray bytes;
        bool wrote;
    };
    // Each refused row differs from the first in the path or the bytes alone, so neither match is
    // enough by itself. "the reply's" is a true prefix of the stored bytes: a partial match must
    // fail too.
    const Case cases[] = {
        {"the file as written", QStringLiteral("/games/game.kgm"), "the reply's bytes", true},
        {"another game file named since", QStringLiteral("/games/other.kgm"), "the reply's bytes", false},
        {"the file changed since", QStringLiteral("/games/game.kgm"), "the board moved on", false},
        {"the file cut short", QStringLiteral("/games/game.kgm"), "the reply's", false},
        {"the file emptied", QStringLiteral("/games/game.kgm"), {}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fetched.wroteFileAt(c.path, c.bytes), c.wrote) << c.what;
}

TEST_F(SessionScan, TheScanHandsTheReplyItWroteToTheSessionAndLoadsIt)
{
    ScanParts parts(folder());
    GameSession& session = parts.session;
    ASSERT_TRUE(game::continuesGame(mailedBoard(), bobsAnswer())) << "the test's reply answers its board";
    // With sending by hand the load would leave the mail in the inbox, and the last check would
    // fail.
    session.options().setSendMode(settings::SendMode::Auto);
    parts.mailMove();
    parts.tick();
    ASSERT_EQ(parts.scan.phase(), ReplyScan::Phase::Scanning);
    // Arrives only after the first tick has moved the scan to Scanning, so the next tick is the
    // one that finds it.
    parts.inbox.inbox.push_back({7, "Kestrin' Game: 14:03:27", bobsAnswer(), {}});

    parts.tick();
    EXPECT_TRUE(parts.prompt.texts.isEmpty()) << parts.prompt.texts.join('|').toStdString();
    // A single entry: one load ran, and the reply was there for it.
    EXPECT_EQ(parts.loadsWithReply, std::vector<bool>{true});
    EXPECT_FALSE(session.hasFetchedReply()) << "the load took it";
    EXPECT_EQ(readFile(session.gameFilePath()), bytesOf(bobsAnswer()));
    EXPECT_EQ(session.model().stone(game::cellAt(45)), game::Stone::Blue);
    EXPECT_EQ(session.model().turnNumber(), 2);
    EXPECT_EQ(parts.inbox.deleted, std::vector<uint32_t>{7}) << "the very file was on the board";
}

}  // namespace
}  // namespace kestrin::session::testing
