// Challenges found in the inbox and offered in the running program, through real widgets on the
// offscreen platform against the loopback Postfix and Dovecot: alice's challenges are put into
// bob's real inbox, and bob's window finds them at start-up, asks in its challenge box and takes
// the answer. Tests share bob's inbox, so each declines other tests' challenges without mail (in
// its own store only) and looks only at its own games.
#include "ChallengeMail.h"
#include "MailStack.h"
#include "RawImap.h"
#include "ScriptedPrompt.h"
#include "Controls.h"
#include "MailSettled.h"
#include "RunEvents.h"

#include "game/Challenge.h"
#include "game/GameFile.h"
#include "mail/MailAccountService.h"
#include "session/ChallengeWatch.h"
#include "window/app/ChallengeOffers.h"
#include "window/app/GameWindow.h"
#include "window/dialogs/InvitationDialog.h"

#include <settings/MailAccountStore.h>
#include <settings/SettingsStore.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace kestrin::window::testing {
namespace {

using namespace std::chrono_literals;
using kestrin::testing::runEventsUntil;
using mail::test::account;
using mail::test::RawImap;
using session::ChallengeWatch;

const QString kDeclineQuestion = QStringLiteral("Do you want to send Ann a short mail saying you declined?");

/// Ann's first move of the game `startTime`, as her program mails it.
std::string firstMove(const std::string& startTime)
{
    game::GameFileContents f;
    f.turnNumber = 1;
    f.currentPlayer = 2;
    f.player1Name = "Ann";
    f.player2Name = "Bob";
    f.gameStartTime = startTime;
    f.gameStyle = static_cast<uint8_t>(game::GameStyle::Mail);
    f.cells[44] = "10";
    const auto bytes = game::encodeGameFile({}, f, true);
    return {bytes.begin(), bytes.end()};
}

/// What the challenge box showed, and the button it was answered with.
struct BoxSeen {
    QStringList texts;
    bool laterIsDefault = false;
};

/// Answers the next challenge box, once it is open, as the player does: with a click on
/// `button`, or Escape when none is named.
void answerBox(BoxSeen& seen, const char* button = nullptr)
{
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, &seen, button] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box || box->objectName() != QLatin1String("ChallengeBox"))
            return;
        poll->deleteLater();
        for (const QLabel* label : box->findChildren<QLabel*>())
            if (!label->text().isEmpty())
                seen.texts << label->text();
        seen.laterIsDefault = control<QPushButton>(*box, "Btn_Later").isDefault();
        if (button)
            QTest::mouseClick(&control<QPushButton>(*box, button), Qt::LeftButton);
        else
            QTest::keyClick(box, Qt::Key_Escape);
    });
    poll->start(20);
}

/// Bob's program, his mail service the real one over his inbox; alice challenges him.
class ChallengeOffersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_MAILSTACK();
        ASSERT_TRUE(m_dir.isValid());
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toUtf8());
        auto prompt = std::make_unique<ScriptedPrompt>();
        m_prompt = prompt.get();
        m_game = std::make_unique<GameWindow>(std::move(prompt));
        m_game->session().setGameFilePath(m_dir.filePath(QStringLiteral("game.kgm")));
        m_game->session().setMailService(&m_bob);
    }

    void TearDown() override
    {
        if (!m_game)
            return;
        mailSettled(*m_game);
        m_game->session().setMailService(nullptr);
        m_game.reset();
        try {
            RawImap raw("bob@example.test", "bob-pw");
            for (uint32_t uid : m_appended)
                raw.remove(std::to_string(uid));
        } catch (const std::exception&) {
        }
    }

    /// bob's account as the account dialog stores it: mail is set up.
    void storeAccount()
    {
        const mail::MailAccount bob = account("bob");
        m_game->settingsStore().mailAccount().write(
            {bob.address, bob.imapUrl, bob.smtpUrl, bob.userName, bob.caFile, bob.timeoutSeconds, {}});
    }

    /// A challenge of a game of its own from alice, put into bob's inbox.
    QString challenge()
    {
        const std::string startTime = mail::test::uniqueToken();
        m_mine << QString::fromStdString(startTime);
        m_appended.push_back(RawImap("bob@example.test", "bob-pw")
                                 .append(mail::test::mailWith(mail::test::challengeHeaders(startTime),
                                                              {{"Kestrin.kgm", firstMove(startTime)}})));
        return QString::fromStdString(startTime);
    }

    void startUp()
    {
        m_game->startUpWithArguments({});
        m_game->show();
    }

    /// Waits until the watch offers one of the test's own games, declining other tests'.
    bool ownOffer()
    {
        return runEventsUntil(
            [this] {
                ChallengeWatch* watch = m_game->challengeOffers().watch();
                if (!watch || watch->state() != ChallengeWatch::State::Offering)
                    return false;
                if (m_mine.contains(QString::fromStdString(watch->offered()->startTime)))
                    return true;
                watch->decline(false);
                return false;
            },
            20s);
    }

    ChallengeWatch& watch() { return *m_game->challengeOffers().watch(); }
    bool handled(const QString& startTime)
    {
        return !m_game->settingsStore().handledChallenges().isNew({startTime, QStringLiteral("alice@example.test"), {}},
                                                                  {});
    }
    /// The mails in alice's inbox that decline `startTime`, once one has come; they go.
    std::vector<mail::Reply> declinesOf(const QString& startTime)
    {
        mail::MailAccountService alice(account("alice"));
        alice.signOn();
        std::vector<mail::Reply> found;
        for (int round = 0; round < 150 && found.empty(); ++round) {
            found = alice.findDeclines(startTime.toStdString());
            if (found.empty())
                QThread::msleep(100);
        }
        RawImap raw("alice@example.test", "alice-pw");
        for (const mail::Reply& d : found)
            raw.remove(std::to_string(d.id));
        return found;
    }

    QTemporaryDir m_dir;
    mail::MailAccountService m_bob{account("bob")};
    ScriptedPrompt* m_prompt = nullptr;
    std::unique_ptr<GameWindow> m_game;
    QStringList m_mine;
    std::vector<uint32_t> m_appended;
};

// Found at start-up and accepted in the box, the challenge is the invitation, with alice's
// address from her mail in its box; her address is where the accepted game's moves go.
TEST_F(ChallengeOffersTest, FoundAtStartUpAndAcceptedIntoTheInvitation)
{
    storeAccount();
    const QString game = challenge();
    startUp();
    ASSERT_TRUE(ownOffer());

    BoxSeen box;
    answerBox(box, "Btn_Accept");
    m_game->challengeOffers().askAboutOffer();
    EXPECT_TRUE(box.texts.contains(QStringLiteral("Ann challenges you to a game of Kestrin'")));
    for (const QString& shown :
         {QStringLiteral("Ann"), QStringLiteral("alice@example.test"), QStringLiteral("Hello!"), game})
        EXPECT_TRUE(box.texts.contains(shown)) << shown.toStdString();
    EXPECT_TRUE(box.laterIsDefault);

    InvitationDialog& invitation = m_game->invitationDialog();
    ASSERT_TRUE(runEventsUntil([&] { return invitation.isVisible(); }, 20s));
    EXPECT_EQ(control<QLineEdit>(invitation, "Txt_OppMail").text(), QStringLiteral("alice@example.test"));
    EXPECT_TRUE(handled(game));
    QTest::mouseClick(&control<QPushButton>(invitation, "Btn_OK"), Qt::LeftButton);
    EXPECT_EQ(m_game->optionsModel().opponentAddress(), QStringLiteral("alice@example.test"));
    EXPECT_EQ(m_game->model().startTime(), game);
    EXPECT_TRUE(m_prompt->shown.empty());
}

// Later, or Escape, puts the challenge off: nothing recorded, and the next start offers it again.
TEST_F(ChallengeOffersTest, LaterPutsTheChallengeOff)
{
    storeAccount();
    const QString game = challenge();
    startUp();
    ASSERT_TRUE(ownOffer());

    BoxSeen box;
    answerBox(box);  // Escape
    m_game->challengeOffers().askAboutOffer();
    EXPECT_FALSE(box.texts.isEmpty());
    EXPECT_NE(watch().state(), ChallengeWatch::State::Offering);
    EXPECT_FALSE(handled(game));
    EXPECT_FALSE(m_game->invitationDialog().isVisible());
    watch().look(ChallengeWatch::Moment::StartUp);
    EXPECT_TRUE(ownOffer());
}

// Declined in the box, the player is asked about a mail first; with Yes, alice's inbox gets the
// decline of her game.
TEST_F(ChallengeOffersTest, DeclineAsksAndTheDeclineMailArrives)
{
    storeAccount();
    const QString game = challenge();
    startUp();
    ASSERT_TRUE(ownOffer());

    m_prompt->answers = {Prompt::Yes};
    BoxSeen box;
    answerBox(box, "Btn_Decline");
    m_game->challengeOffers().askAboutOffer();
    ASSERT_EQ(m_prompt->shown.size(), 1u);
    EXPECT_EQ(m_prompt->shown[0].text, kDeclineQuestion);
    EXPECT_EQ(m_prompt->shown[0].buttons, Prompt::YesNo);
    EXPECT_TRUE(handled(game));
    ASSERT_TRUE(mailSettled(*m_game));
    const std::vector<mail::Reply> declines = declinesOf(game);
    ASSERT_EQ(declines.size(), 1u);
    EXPECT_EQ(declines[0].subject, game::declineSubject(game).toStdString());
    EXPECT_EQ(m_prompt->shown.size(), 1u) << "the decline's mail was reported as failed";
}

// An accepted challenge's invitation, declined, asks the same question.
TEST_F(ChallengeOffersTest, DecliningTheInvitationOfAChallengeOffersTheDeclineMail)
{
    storeAccount();
    const QString game = challenge();
    startUp();
    ASSERT_TRUE(ownOffer());
    BoxSeen box;
    answerBox(box, "Btn_Accept");
    m_game->challengeOffers().askAboutOffer();
    InvitationDialog& invitation = m_game->invitationDialog();
    ASSERT_TRUE(runEventsUntil([&] { return invitation.isVisible(); }, 20s));

    m_prompt->answers = {Prompt::Yes};
    QTest::mouseClick(&control<QPushButton>(invitation, "Btn_Cancel"), Qt::LeftButton);
    ASSERT_EQ(m_prompt->shown.size(), 1u);
    EXPECT_EQ(m_prompt->shown[0].text, kDeclineQuestion);
    ASSERT_TRUE(mailSettled(*m_game));
    EXPECT_EQ(declinesOf(game).size(), 1u);
}

// Without a mail account nothing is looked for: no sign-on, no password asked, no offer.
TEST_F(ChallengeOffersTest, WithoutAMailAccountNothingIsLookedFor)
{
    challenge();
    startUp();
    runEventsUntil([] { return false; }, 1s);
    EXPECT_EQ(m_game->challengeOffers().watch(), nullptr);
    EXPECT_EQ(m_game->session().mailRunner()->sessionId(), 0);
    EXPECT_FALSE(m_game->session().mailRunner()->busy());
    EXPECT_TRUE(m_prompt->shown.empty());
    EXPECT_TRUE(m_prompt->prompts.empty());
}

}  // namespace
}  // namespace kestrin::window::testing
