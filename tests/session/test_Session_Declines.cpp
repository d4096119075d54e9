// The opponent declines the challenge: the wait for its reply finds the decline, ends and tells
// the player once, with the game file, the mails and the next start's resume as they should be.
// A real decline in alice's Dovecot inbox for the flow; the in-memory inbox for a failed search
// and for a decline beside the reply.
#include "MailStack.h"
#include "RawImap.h"
#include "SessionParts.h"

#include <game/Challenge.h>
#include <mail/MailAccountService.h>
#include <session/Commands.h>
#include <settings/SettingsStore.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrin::session::testing {
namespace {

using mail::test::account;
using mail::test::RawImap;

QString declinedText(const QString& startTime)
{
    return QStringLiteral("Bob declined your game of %1. You may start a new game.").arg(startTime);
}

/// Bob's decline as his program mails it.
std::string declineMail(const QString& startTime)
{
    return "From: bob@example.test\r\nTo: alice@example.test\r\nSubject: " +
           game::declineSubject(startTime).toStdString() + "\r\n\r\n" +
           game::declineBody(QStringLiteral("Bob"), startTime).toStdString() + "\r\n";
}

/// Ann's challenge of the game `startTime`, on file as her first move left it.
game::GameFileContents challengeOf(const QString& startTime)
{
    game::GameFileContents f = mailedBoard();
    f.gameStartTime = startTime.toStdString();
    return f;
}

/// A store of the test's own: the decline clears the game to resume there.
class SessionDeclines : public SessionScan {
protected:
    void SetUp() override
    {
        SessionScan::SetUp();
        qputenv("XDG_CONFIG_HOME", folder().toUtf8());
    }
};

// Asleep in the tray, Ann's program passes over another game's decline, then finds Bob's: the
// wait ends, the window is back before she is told, once, and nothing of the game file, the
// mail or the next start's resume keeps the game going. A wait resumed from an earlier run
// finds the decline again.
TEST_F(SessionDeclines, TheChallengesDeclineEndsTheWaitAndIsToldOnce)
{
    REQUIRE_MAILSTACK();
    const QString game = QString::fromStdString(mail::test::uniqueToken());
    const QString other = QString::fromStdString(mail::test::uniqueToken());
    mail::MailAccountService alice(account("alice"));
    mail::MailAccountService aliceNextRun(account("alice"));
    RawImap raw("alice@example.test", "alice-pw");
    mail::test::Cleanup cleanup{raw, {}};

    ScanParts parts(folder());
    parts.session.setMailService(&alice);
    parts.session.settingsStore().writeCurrentGame(game);  // as a resumed wait's store holds it
    std::vector<bool> asleepWhenTold;
    parts.prompt.onMessage = [&] { asleepWhenTold.push_back(parts.scan.asleep()); };
    parts.session.options().setSleep(true);
    parts.mailMove(challengeOf(game));
    const QByteArray onFile = readFile(parts.session.gameFilePath());
    parts.tick();
    ASSERT_TRUE(parts.scan.asleep());

    cleanup.uids.push_back(raw.append(declineMail(other)));
    parts.tick();
    EXPECT_EQ(parts.scan.phase(), ReplyScan::Phase::Scanning) << "another game's decline";
    EXPECT_TRUE(parts.prompt.texts.isEmpty()) << parts.prompt.texts.join('|').toStdString();

    const uint32_t decline = raw.append(declineMail(game));
    cleanup.uids.push_back(decline);
    parts.tick();
    EXPECT_EQ(parts.prompt.texts, QStringList{declinedText(game)});
    EXPECT_EQ(asleepWhenTold, std::vector<bool>{false}) << "told with the window back";
    EXPECT_EQ(parts.scan.phase(), ReplyScan::Phase::Off);
    EXPECT_FALSE(parts.scan.ticking());
    EXPECT_FALSE(parts.session.model().awaitingReply()) << "the exit offers no resume";
    const Commands commands = parts.session.commands();
    EXPECT_TRUE(commands.allows(Command::NewGame) && commands.allows(Command::Load) && commands.allows(Command::Exit));
    EXPECT_FALSE(commands.allows(Command::Sleep));
    EXPECT_EQ(readFile(parts.session.gameFilePath()), onFile);
    EXPECT_TRUE(raw.unread(decline)) << "left in the inbox, unread";
    EXPECT_EQ(parts.session.settingsStore().readAll().currentGame.value_or(game), QString());

    parts.tick();
    EXPECT_EQ(parts.prompt.texts.size(), 1) << "told once";

    // The program ended before it saw the decline: the wait it resumes finds it.
    ScanParts next(folder());
    next.session.setMailService(&aliceNextRun);
    next.session.model().setStartTime(game);
    next.scan.resume(false);
    next.tick();
    EXPECT_EQ(next.prompt.texts, QStringList{declinedText(game)});
    EXPECT_EQ(next.scan.phase(), ReplyScan::Phase::Off);
    EXPECT_TRUE(raw.has(decline));
}

// Bob's reply and a decline in the inbox together: the reply is the later answer and is loaded;
// the decline is neither fetched nor deleted.
TEST_F(SessionDeclines, AReplyBesideADeclineIsLoaded)
{
    ScanParts parts(folder());
    parts.session.options().setSendMode(settings::SendMode::Auto);
    parts.mailMove();
    parts.tick();
    parts.inbox.inbox.push_back({6, game::declineSubject(QStringLiteral("14:03:27")).toStdString(), {}, {}});
    parts.inbox.inbox.push_back({7, "Kestrin' Game: 14:03:27", bobsAnswer(), {}});

    parts.tick();
    EXPECT_TRUE(parts.prompt.texts.isEmpty()) << parts.prompt.texts.join('|').toStdString();
    EXPECT_EQ(parts.loadsWithReply, std::vector<bool>{true});
    EXPECT_EQ(parts.session.model().turnNumber(), 2);
    EXPECT_EQ(parts.inbox.fetched, std::vector<uint32_t>{7});
    EXPECT_EQ(parts.inbox.deleted, std::vector<uint32_t>{7});
}

// Only a challenge is declined: the wait for a later turn's reply never asks. A failed search
// says nothing and the wait goes on; the next tick asks again.
TEST_F(SessionDeclines, TheSearchRunsForAChallengeAndAFailedOneGoesOnSilently)
{
    {
        SCOPED_TRACE("a later turn");
        ScanParts parts(folder());
        game::GameFileContents later = bobsAnswer();
        later.cells[46] = "1";
        later.turnNumber = 2;
        later.currentPlayer = 2;
        parts.mailMove(later);
        parts.tick();
        parts.tick();
        EXPECT_EQ(parts.inbox.declineFinds, 0);
        EXPECT_EQ(parts.scan.phase(), ReplyScan::Phase::Scanning);
    }
    ScanParts parts(folder());
    parts.mailMove();
    parts.tick();
    parts.inbox.inbox.push_back({6, game::declineSubject(QStringLiteral("14:03:27")).toStdString(), {}, {}});
    parts.inbox.declineFailures = 1;
    parts.tick();
    EXPECT_EQ(parts.inbox.declineFinds, 1);
    EXPECT_TRUE(parts.prompt.texts.isEmpty()) << parts.prompt.texts.join('|').toStdString();
    EXPECT_EQ(parts.scan.phase(), ReplyScan::Phase::Scanning);
    EXPECT_TRUE(parts.scan.ticking());

    parts.tick();
    EXPECT_EQ(parts.prompt.texts, QStringList{declinedText(QStringLiteral("14:03:27"))});
    EXPECT_EQ(parts.scan.phase(), ReplyScan::Phase::Off);
    EXPECT_TRUE(parts.inbox.fetched.empty() && parts.inbox.deleted.empty()) << "the decline is no game";
}

}  // namespace
}  // namespace kestrin::session::testing
