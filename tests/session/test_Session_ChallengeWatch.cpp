// The challenges a running program finds in its inbox, at the session, against real Postfix and
// Dovecot on loopback: alice mails challenges to bob, bob's session offers them and takes his
// answers, and the inbox is read back with the mail service itself. Tests share bob's inbox, so
// each declines other tests' challenges without mail and looks only at its own games.
#include "ChallengeMail.h"
#include "MailStack.h"
#include "RawImap.h"
#include "RunEvents.h"
#include "SessionParts.h"

#include <session/ChallengeWatch.h>
#include <session/GameSession.h>

#include <game/Challenge.h>
#include <mail/MailAccountService.h>
#include <settings/HandledChallenges.h>
#include <settings/SettingsStore.h>

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrin::session::testing {
namespace {

using namespace std::chrono_literals;
using mail::test::account;
using mail::test::RawImap;
using Moment = ChallengeWatch::Moment;

const QString kReplaceGame =
    QStringLiteral("Accepting the challenge replaces the game in progress. Do you want to accept it?");

/// Answers the boxes from a script (none left: No) and keeps their texts.
class ScriptedPrompt final : public Prompt {
public:
    std::deque<int> answers;
    QStringList texts;
    int message(const QString& text, const QString&, Buttons, Icon) override
    {
        texts << text;
        if (answers.empty())
            return No;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    QString input(const QString&, const QString&, const QString&) override { return {}; }
};

/// Ann's first move of the game `startTime`, as her program mails it.
game::GameFileContents firstMove(const QString& startTime)
{
    game::GameFileContents f = mailedBoard();
    f.cells[44] = "10";  // her stone, marked as the last move
    f.gameStartTime = startTime.toStdString();
    return f;
}

/// Delivery runs behind SMTP: asks until `until` holds.
bool waitFor(const std::function<bool()>& until)
{
    for (int round = 0; round < 150; ++round) {
        if (until())
            return true;
        QThread::msleep(100);
    }
    return false;
}

/// Bob's program with mail set up, watching for challenges; alice challenges him.
class ChallengeWatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_MAILSTACK();
        ASSERT_TRUE(m_folder.isValid());
        qputenv("XDG_CONFIG_HOME", m_folder.path().toUtf8());
        session = std::make_unique<GameSession>();
        session->setGameFilePath(m_folder.filePath(QStringLiteral("game.kgm")));
        session->setPrompt(&prompt);
        session->options().setSendMode(settings::SendMode::Auto);
        bobService = std::make_unique<mail::MailAccountService>(account("bob"));
        session->setMailService(bobService.get());
        watch = std::make_unique<ChallengeWatch>(*session, prompt);
        QObject::connect(watch.get(), &ChallengeWatch::challengeOffered,
                         [this](const ChallengeOffer& offer) { offers.push_back(offer); });
        QObject::connect(session.get(), &GameSession::invitationArrived,
                         [this](const Invitation& invitation) { invitations.push_back(invitation); });
        QObject::connect(watch.get(), &ChallengeWatch::gameInProgressGivenUp, [this] { ++givenUp; });
        bobInbox.signOn();
    }

    void TearDown() override
    {
        if (!session)
            return;
        watch.reset();
        mailSettled(*session);
        session->setMailService(nullptr);
        // What the test mailed goes, whatever happened.
        try {
            RawImap raw("bob@example.test", "bob-pw");
            for (const mail::FoundChallenge& c : bobInbox.findChallenges())
                if (mine.contains(QString::fromStdString(c.startTime)))
                    raw.remove(std::to_string(c.mail.id));
        } catch (const std::exception&) {
        }
    }

    /// alice mails bob the first move of a game of a start time of its own, and it arrives.
    QString challenge(const std::string& body = " \nHello!")
    {
        const QString startTime = QString::fromStdString(mail::test::uniqueToken());
        mine << startTime;
        const QString file = m_folder.filePath(startTime + QStringLiteral(".kgm"));
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytesOf(firstMove(startTime)));
        out.close();
        mail::MailAccountService alice(account("alice"));
        alice.signOn();
        alice.sendGame("bob@example.test", game::challengeSubject(QStringLiteral("Ann"), startTime).toStdString(), body,
                       file.toStdString());
        EXPECT_TRUE(inInbox(startTime)) << "the challenge did not arrive";
        return startTime;
    }

    bool listed(const QString& startTime)
    {
        for (const mail::FoundChallenge& c : bobInbox.findChallenges())
            if (QString::fromStdString(c.startTime) == startTime)
                return true;
        return false;
    }
    bool inInbox(const QString& startTime)
    {
        return waitFor([&] { return listed(startTime); });
    }

    /// Looks at `moment` until the watch offers one of the test's own games, declining other
    /// tests' challenges (in this test's store only); nothing once the watch has no more to offer.
    std::optional<ChallengeOffer> nextOwnOffer(Moment moment)
    {
        watch->look(moment);
        for (;;) {
            if (!kestrin::testing::runEventsUntil(
                    [this] {
                        return watch->state() == ChallengeWatch::State::Offering ||
                               watch->state() == ChallengeWatch::State::Idle;
                    },
                    20s))
                return std::nullopt;
            if (watch->state() == ChallengeWatch::State::Idle)
                return std::nullopt;
            if (mine.contains(offers.back().startTime))
                return offers.back();
            watch->decline(false);
        }
    }

    /// Answers the offer and waits for the mail it asked for.
    void settle()
    {
        ASSERT_TRUE(kestrin::testing::runEventsUntil(
            [this] {
                return watch->state() != ChallengeWatch::State::Fetching &&
                       watch->state() != ChallengeWatch::State::Declining && !session->mailRunner()->busy();
            },
            20s));
    }

    bool handled(const QString& startTime, const QString& sender = QStringLiteral("alice@example.test"))
    {
        return !session->settingsStore().handledChallenges().isNew({startTime, sender, {}}, {});
    }

    /// alice's mails that decline the game `startTime`, once one has come; they go from her inbox.
    std::vector<mail::Reply> declinesOf(const QString& startTime)
    {
        mail::MailAccountService alice(account("alice"));
        alice.signOn();
        std::vector<mail::Reply> declines;
        EXPECT_TRUE(waitFor([&] { return !(declines = alice.findDeclines(startTime.toStdString())).empty(); }));
        RawImap raw("alice@example.test", "alice-pw");
        for (const mail::Reply& d : declines)
            raw.remove(std::to_string(d.id));
        return declines;
    }

    QTemporaryDir m_folder;
    ScriptedPrompt prompt;
    std::unique_ptr<GameSession> session;
    std::unique_ptr<mail::MailAccountService> bobService;
    mail::MailAccountService bobInbox{account("bob")};  ///< bob's inbox read beside the program
    std::unique_ptr<ChallengeWatch> watch;
    std::vector<ChallengeOffer> offers;
    std::vector<Invitation> invitations;
    int givenUp = 0;
    QStringList mine;
};

// Accepted, the challenge is the invitation to answer alice, from the game file as she mailed
// it; the mail goes once that file is loaded, and the challenge is never offered again.
TEST_F(ChallengeWatchTest, AcceptedChallengeIsLoadedAsTheInvitationAndItsMailGoes)
{
    const QString game = challenge(" \nCome and\n play, Bob!");
    const auto offer = nextOwnOffer(Moment::StartUp);
    ASSERT_TRUE(offer);
    EXPECT_EQ(*offer, (ChallengeOffer{QStringLiteral("Ann"), QStringLiteral("alice@example.test"),
                                      QStringLiteral("Come and play, Bob!"), game, offer->moreWaiting}));

    watch->accept();
    settle();
    EXPECT_TRUE(prompt.texts.isEmpty()) << "no game was in progress";
    EXPECT_EQ(readFile(session->gameFilePath()), bytesOf(firstMove(game)));
    ASSERT_EQ(invitations.size(), 1u);
    EXPECT_EQ(invitations[0].inviterName, QStringLiteral("Ann"));
    EXPECT_EQ(invitations[0].opponentAddress, QStringLiteral("alice@example.test"));
    EXPECT_EQ(session->model().startTime(), game);
    EXPECT_EQ(watch->state(), ChallengeWatch::State::Idle);
    EXPECT_TRUE(handled(game));
    EXPECT_FALSE(listed(game)) << "the mail is still there";
    ASSERT_TRUE(watch->invitationOffer());
    EXPECT_EQ(watch->invitationOffer()->challengerName, QStringLiteral("Ann"));
    EXPECT_EQ(watch->invitationOffer()->startTime, game);
    EXPECT_EQ(givenUp, 0);

    // Declined in the invitation, the challenger may still be told.
    session->declineInvitation();
    watch->declineInvitation(true);
    EXPECT_FALSE(watch->invitationOffer());
    settle();
    EXPECT_EQ(declinesOf(game).size(), 1u);
    EXPECT_FALSE(nextOwnOffer(Moment::StartUp)) << "an answered challenge was offered again";
}

// A game in progress is replaced only when the player says so; a No puts the challenge off
// until the next start or game's end, with the file and the mail as they were.
TEST_F(ChallengeWatchTest, GameInProgressIsReplacedOnlyWhenThePlayerSaysSo)
{
    game::GameModel& model = session->model();
    model.newGame(game::GameStyle::Local, QStringLiteral("Cy"), QStringLiteral("Di"), {});
    model.play(game::cellAt(12));
    ASSERT_TRUE(model.save(session->gameFilePath()));
    const QByteArray inProgress = readFile(session->gameFilePath());
    const QString game = challenge();

    ASSERT_TRUE(nextOwnOffer(Moment::StartUp));
    prompt.answers = {Prompt::No};
    watch->accept();
    settle();
    EXPECT_EQ(prompt.texts, QStringList{kReplaceGame});
    EXPECT_EQ(givenUp, 0);
    EXPECT_EQ(readFile(session->gameFilePath()), inProgress);
    EXPECT_TRUE(invitations.empty());
    EXPECT_FALSE(handled(game));
    EXPECT_FALSE(nextOwnOffer(Moment::NewMail)) << "put off, offered again on new mail";

    ASSERT_TRUE(nextOwnOffer(Moment::GameEnded)) << "put off, not offered at the game's end";
    prompt.answers = {Prompt::Yes};
    watch->accept();
    EXPECT_EQ(givenUp, 1) << "the game in progress was given up unheard";
    settle();
    EXPECT_EQ(readFile(session->gameFilePath()), bytesOf(firstMove(game)));
    EXPECT_EQ(invitations.size(), 1u);
    EXPECT_TRUE(handled(game));
}

// Two challenges are offered one at a time, newest first; each decline is recorded, and only the
// one asked for mails alice the decline of her game.
TEST_F(ChallengeWatchTest, ChallengesAreOfferedNewestFirstAndDeclinedWithOrWithoutMail)
{
    const QString older = challenge();
    const QString newer = challenge();

    const auto first = nextOwnOffer(Moment::StartUp);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->startTime, newer);
    watch->decline(false);
    const auto second = nextOwnOffer(Moment::NewMail);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->startTime, older);
    watch->decline(true);
    settle();
    EXPECT_TRUE(handled(older));
    EXPECT_TRUE(handled(newer));
    EXPECT_FALSE(nextOwnOffer(Moment::StartUp));
    EXPECT_TRUE(invitations.empty());

    const std::vector<mail::Reply> declines = declinesOf(older);
    ASSERT_FALSE(declines.empty());
    EXPECT_EQ(declines[0].subject, game::declineSubject(older).toStdString());
    mail::MailAccountService alice(account("alice"));
    alice.signOn();
    EXPECT_TRUE(alice.findDeclines(newer.toStdString()).empty()) << "declined without mail, and mailed";
    EXPECT_TRUE(listed(older)) << "a declined challenge's mail stays";
}

// A flood asks once: the first of the look's challenges says how many more wait, and Later puts
// them all off until the next start or game's end, new mail or not.
TEST_F(ChallengeWatchTest, LaterPutsOffEveryChallengeTheLookFound)
{
    const QStringList games{challenge(), challenge(), challenge()};

    const auto first = nextOwnOffer(Moment::StartUp);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->startTime, games.back());
    // Other tests' challenges may wait too: at least this test's other two.
    const QRegularExpressionMatch more =
        QRegularExpression(QStringLiteral("^(\\d+) more challenges wait\\.$")).match(first->moreWaiting);
    ASSERT_TRUE(more.hasMatch()) << first->moreWaiting.toStdString();
    EXPECT_GE(more.captured(1).toInt(), 2);

    watch->later();
    EXPECT_EQ(watch->state(), ChallengeWatch::State::Idle) << "a put-off flood went on offering";
    EXPECT_FALSE(nextOwnOffer(Moment::NewMail));
    const auto again = nextOwnOffer(Moment::GameEnded);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->startTime, games.back());
    for (const QString& game : games)
        EXPECT_FALSE(handled(game));
}

// A decline whose mail cannot go is said once, plainly, and stays a decline.
TEST_F(ChallengeWatchTest, ADeclineMailThatCannotGoIsToldAndTheChallengeStaysDeclined)
{
    const QString game = QString::fromStdString(mail::test::uniqueToken());
    mine << game;
    RawImap("bob@example.test", "bob-pw")
        .append(mail::test::mailWith(mail::test::challengeHeaders(game.toStdString(), "nobody@example.test"),
                                     {{"Kestrin.kgm", bytesOf(firstMove(game)).toStdString()}}));
    ASSERT_TRUE(inInbox(game));

    ASSERT_TRUE(nextOwnOffer(Moment::StartUp));
    watch->decline(true);
    EXPECT_EQ(watch->state(), ChallengeWatch::State::Declining);
    settle();
    ASSERT_EQ(prompt.texts.size(), 1);
    EXPECT_TRUE(prompt.texts[0].startsWith(QStringLiteral("Kestrin' could not send Ann the mail saying you declined")))
        << prompt.texts[0].toStdString();
    EXPECT_TRUE(handled(game, QStringLiteral("nobody@example.test")));
    EXPECT_FALSE(nextOwnOffer(Moment::StartUp));
}

}  // namespace
}  // namespace kestrin::session::testing
