// The move's mailing at the session, against real Postfix and Dovecot on loopback: alice mails
// the game file through the runner, bob's inbox is read back with the mail service itself, and
// the player's answers come from a script.
#include "MailStack.h"
#include "RunEvents.h"
#include "CellAt.h"
#include "SessionParts.h"
#include "StoreView.h"

#include <session/GameSession.h>
#include <session/MoveMailing.h>

#include <mail/MailAccountService.h>
#include <mail/MailRunner.h>

#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrin::session::testing {
namespace {

using namespace std::chrono_literals;
using mail::test::account;

const QString kSignOnError = QStringLiteral("There was an error singing on to mail. No Sessions handle was returned. "
                                            "Please check your Mail Service and try again.");
const QString kUnableToSend = QStringLiteral("Kestrin' was unable to send the current gamefile automaticly.");
const QString kManualNow = QStringLiteral("Auto mail is not functioning properly at this time.");
const QString kInvalidAddress = QStringLiteral("You entered an invalid mail address.");

/// Answers the boxes from a script (none left: OK or Cancel) and keeps what was shown.
class ScriptedPrompt final : public Prompt {
public:
    struct Shown {
        QString text;
        Buttons buttons;
    };
    std::vector<Shown> shown;
    std::deque<int> answers;
    std::vector<QString> prompts;  ///< every input box's prompt
    std::deque<QString> inputs;    ///< what the next input boxes return; none left: cancelled

    int message(const QString& text, const QString&, Buttons buttons, Icon) override
    {
        shown.push_back({text, buttons});
        if (answers.empty())
            return buttons == OkOnly ? Ok : Cancel;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    QString input(const QString& text, const QString&, const QString&) override
    {
        prompts.push_back(text);
        if (inputs.empty())
            return {};
        const QString entered = inputs.front();
        inputs.pop_front();
        return entered;
    }
    QStringList texts() const
    {
        QStringList out;
        for (const Shown& s : shown)
            out << s.text;
        return out;
    }
};

/// The tray as the mailing drives it.
class TrayLog final : public TrayView {
public:
    std::vector<TrayState> states;
    void show(TrayState state, int) override { states.push_back(state); }
    void refresh() override {}
    void stopAnimations() override {}
    void stopSleepAnimation() override {}
    int nextScanFrame(int current) override { return current; }
    void setTrayFlag(bool) override {}
};

/// Ann's Mail game against Bob named by a start time of this test's own, on file as her move in
/// turn `turn` left it.
class MoveMailingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_MAILSTACK();
        ASSERT_TRUE(m_folder.isValid());
        qputenv("XDG_CONFIG_HOME", m_folder.path().toUtf8());
        session = std::make_unique<GameSession>();
        session->setGameFilePath(m_folder.filePath(QStringLiteral("game.kgm")));
        startTime = QString::fromStdString(mail::test::uniqueToken());
        session->options().setOpponentAddress(QStringLiteral("bob@example.test"));
        session->options().setSendMode(settings::SendMode::Auto);
    }

    void putMoveOnFile(int turn)
    {
        game::GameModel& model = session->model();
        model.newGame(game::GameStyle::Mail, QStringLiteral("Ann"), QStringLiteral("Bob"), startTime);
        model.play(game::cellAt(44));
        model.setTurn(turn, 2);
        ASSERT_TRUE(model.save(session->gameFilePath()));
    }

    /// Mails the move through a runner over `service` and waits for the end.
    void mailMove(mail::MailService* service)
    {
        std::unique_ptr<mail::MailRunner> runner = service ? std::make_unique<mail::MailRunner>(*service) : nullptr;
        MoveMailing mailing(*session, [&runner] { return runner.get(); }, prompt, tray);
        int finished = 0;
        QObject::connect(&mailing, &MoveMailing::finished, [&] { ++finished; });
        const Commands before = session->commands();
        mailing.start();
        if (mailing.running()) {
            // A load, a new game or the exit would lose the move while it is mailed.
            EXPECT_FALSE(session->commands().allows(Command::Load));
            EXPECT_FALSE(session->commands().allows(Command::NewGame));
            EXPECT_FALSE(session->commands().allows(Command::Exit));
        }
        ASSERT_TRUE(kestrin::testing::runEventsUntil([&] { return finished > 0; }, 60s));
        EXPECT_EQ(finished, 1);
        EXPECT_EQ(session->commands(), before) << "the commands are as they were";
        EXPECT_FALSE(mailing.running());
        EXPECT_TRUE(!runner || kestrin::testing::runEventsUntil([&] { return !runner->busy(); }, 60s));
    }

    /// The subject of the mail with the start time in bob's inbox, and its game file's bytes; the
    /// mail is taken out of the inbox. Nothing when none came.
    std::optional<std::pair<std::string, QByteArray>> takeFromBobsInbox(bool expected = true)
    {
        mail::MailAccountService bob(account("bob"));
        bob.signOn();
        std::vector<mail::Reply> found;
        for (int round = 0; round < (expected ? 150 : 5) && found.empty(); ++round) {
            found = bob.findReplies(startTime.toStdString());
            if (found.empty())
                QThread::msleep(100);
        }
        if (found.empty())
            return std::nullopt;
        EXPECT_EQ(found.size(), 1u);
        const QByteArray bytes = readFile(QString::fromStdString(bob.fetchGameFile(found.front())));
        bob.deleteReply(found.front());
        return std::pair{found.front().subject, bytes};
    }

    QTemporaryDir m_folder;
    std::unique_ptr<GameSession> session;
    QString startTime;
    ScriptedPrompt prompt;
    TrayLog tray;
};

// The game file goes out as the move left it; the first move's mail challenges the opponent.
TEST_F(MoveMailingTest, TheGameFileIsMailedWithTheSubjectOfItsMove)
{
    struct Case {
        int turn;
        QString subject;
    };
    const Case cases[] = {
        {1, QStringLiteral("You've been challenged to a game of Kestrin' by Ann, Game: ")},
        {3, QStringLiteral("Kestrin' Game: ")},
    };
    for (const Case& c : cases) {
        startTime = QString::fromStdString(mail::test::uniqueToken());
        putMoveOnFile(c.turn);
        tray.states.clear();
        mail::MailAccountService alice(account("alice"));
        mailMove(&alice);
        const auto mailed = takeFromBobsInbox();
        ASSERT_TRUE(mailed) << c.turn;
        EXPECT_EQ(QString::fromStdString(mailed->first), c.subject + startTime);
        EXPECT_EQ(mailed->second, readFile(session->gameFilePath()));
        EXPECT_TRUE(prompt.shown.empty()) << prompt.texts().join(u'\n').toStdString();
        EXPECT_EQ(tray.states, (std::vector<TrayState>{TrayState::Sending, TrayState::Plain}));
    }
}

// An address the server refuses is asked again; a cancelled box leaves the move unsent.
TEST_F(MoveMailingTest, ARefusedAddressIsAskedForAgain)
{
    putMoveOnFile(3);
    session->options().setOpponentAddress(QStringLiteral("nobody@example.test"));
    prompt.inputs = {QStringLiteral("bob@example.test")};
    mail::MailAccountService alice(account("alice"));
    mailMove(&alice);
    ASSERT_EQ(prompt.prompts.size(), 1u);
    EXPECT_TRUE(prompt.prompts[0].startsWith(kInvalidAddress));
    EXPECT_EQ(session->options().opponentAddress(), QStringLiteral("bob@example.test"));
    EXPECT_TRUE(takeFromBobsInbox());

    session->options().setOpponentAddress(QStringLiteral("nobody@example.test"));
    prompt.prompts.clear();
    mailMove(&alice);
    EXPECT_EQ(prompt.prompts.size(), 1u) << "a cancelled box is asked again";
    EXPECT_TRUE(session->options().opponentAddress().isEmpty());
    EXPECT_TRUE(prompt.shown.empty());
}

// A refused sign-on asks Retry or Cancel. Cancel switches to sending by hand; a Retry that signs
// on asks once more before anything is sent, and Retry there starts the mailing over.
TEST_F(MoveMailingTest, ARefusedSignOnAsksRetryOrCancel)
{
    struct Case {
        const char* what;
        bool mailSetUp;
        std::vector<int> answers;
        QStringList shown;  ///< the start of each box's text
        bool mailed;
    };
    const Case cases[] = {
        {"Cancel", true, {Prompt::Cancel}, {kSignOnError, kManualNow}, false},
        {"mail not set up", false, {Prompt::Cancel}, {kSignOnError, kManualNow}, false},
        {"Retry, then Retry", true, {Prompt::Retry, Prompt::Retry}, {kSignOnError, kUnableToSend}, true},
        {"Retry, then Cancel", true, {Prompt::Retry, Prompt::Cancel}, {kSignOnError, kUnableToSend}, false},
    };
    for (const Case& c : cases) {
        startTime = QString::fromStdString(mail::test::uniqueToken());
        putMoveOnFile(3);
        session->options().setSendMode(settings::SendMode::Auto);
        prompt.shown.clear();
        prompt.answers.assign(c.answers.begin(), c.answers.end());
        // The first sign-on is refused by the server; the next ones have the right password.
        mail::MailAccountService alice(mail::MailAccount{});
        int signOns = 0;
        alice.setAccountSource([&signOns](bool) {
            mail::MailAccount a = account("alice");
            if (signOns++ == 0)
                a.password = "Wr0ng-Secret!";
            return a;
        });
        mailMove(c.mailSetUp ? &alice : nullptr);
        ASSERT_EQ(prompt.shown.size(), std::size_t(c.shown.size())) << c.what << prompt.texts().join(u'\n').toStdString();
        for (qsizetype i = 0; i < c.shown.size(); ++i)
            EXPECT_TRUE(prompt.shown[std::size_t(i)].text.startsWith(c.shown[i])) << c.what;
        EXPECT_EQ(prompt.shown[0].buttons, Prompt::RetryCancel) << c.what;
        EXPECT_EQ(bool(takeFromBobsInbox(c.mailed)), c.mailed) << c.what;
        const bool manual = c.shown.back() == kManualNow;
        EXPECT_EQ(session->options().autoMail(), !manual) << c.what;
        if (manual) {
            EXPECT_TRUE(prompt.shown[1].text.contains(session->gameFilePath())) << c.what;
            EXPECT_TRUE(prompt.shown[1].text.contains(startTime)) << c.what;
            EXPECT_EQ(kestrin::testing::StoreView::get("AutoMail"), hivekeep::Variant(int32_t(0))) << c.what;
        }
    }
}

}  // namespace
}  // namespace kestrin::session::testing
