// The runner against real Postfix and Dovecot on loopback: requests answered by signals in the
// order they were made, failures with their numbers, and the UI thread free while a call runs.
#include "MailStack.h"
#include "MailTestHelpers.h"
#include "RunEvents.h"

#include "mail/MailAccountService.h"
#include "mail/MailRunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <stdexcept>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <vector>

using namespace kestrin::mail;
using namespace kestrin::mail::test;
using namespace std::chrono_literals;

namespace {

/// Answers come through the thread's event loop, which the application brings.
class CoreApplication final : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "test_Mail_Runner";
        static char* argv[] = {name, nullptr};
        m_app = std::make_unique<QCoreApplication>(argc, argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QCoreApplication> m_app;
};
::testing::Environment* const kCoreApplication = ::testing::AddGlobalTestEnvironment(new CoreApplication);

/// Every answer of a runner, in the order it came.
struct Answers {
    explicit Answers(MailRunner& runner)
    {
        QObject::connect(&runner, &MailRunner::signedOn, [this, &runner] {
            log.push_back("signedOn");
            sessionOnAnswer = runner.sessionId();
        });
        QObject::connect(&runner, &MailRunner::sent, [this, &runner] {
            log.push_back("sent");
            sendsHeard.push_back(runner.sendsAnswered());
        });
        QObject::connect(&runner, &MailRunner::repliesFound, [this](const std::vector<Reply>& found) {
            log.push_back("repliesFound");
            replies = found;
        });
        QObject::connect(&runner, &MailRunner::fetched, [this](const Reply&, const QString& path) {
            log.push_back("fetched");
            fetchedPath = path.toStdString();
        });
        QObject::connect(&runner, &MailRunner::deleted, [this](const Reply&) { log.push_back("deleted"); });
        QObject::connect(&runner, &MailRunner::signedOff, [this] { log.push_back("signedOff"); });
        QObject::connect(&runner, &MailRunner::failed,
                         [this, &runner](MailRunner::Operation operation, int number, const QString& reason) {
                             log.push_back("failed");
                             failures.push_back({operation, number, reason.toStdString()});
                             busyOnAnswer = runner.busy();
                             if (operation == MailRunner::Operation::SendGame)
                                 sendsHeard.push_back(runner.sendsAnswered());
                         });
    }
    struct Failure {
        MailRunner::Operation operation;
        int number;
        std::string reason;
    };
    std::vector<std::string> log;
    std::vector<Reply> replies;
    std::vector<Failure> failures;
    std::string fetchedPath;
    /// The number of the send each sent or send's failure answered.
    std::vector<quint64> sendsHeard;
    int32_t sessionOnAnswer = -1;
    bool busyOnAnswer = true;
};

bool settle(const MailRunner& runner)
{
    return kestrin::testing::runEventsUntil([&] { return !runner.busy(); }, 60s);
}

std::string gameFile(const QTemporaryDir& dir, char seed)
{
    const std::string path = QDir(dir.path()).filePath(QStringLiteral("game.kgm")).toStdString();
    std::ofstream(path, std::ios::binary) << gameBytes(seed);
    return path;
}

}  // namespace

// alice mails a game and bob takes it in, each through a runner: every request returns at once,
// and the answers come in the order of the requests.
TEST(MailRunner, EveryRequestIsAnsweredInTheOrderMade)
{
    REQUIRE_MAILSTACK();
    QTemporaryDir dir;
    const QString token = QString::fromStdString(uniqueToken());
    const std::string file = gameFile(dir, 3);

    MailAccountService aliceService(account("alice"));
    MailRunner alice(aliceService);
    Answers sending(alice);
    alice.signOn();
    alice.sendGame(QStringLiteral("bob@example.test"), QStringLiteral("Kestrin' Game: ") + token, QStringLiteral("x"),
                   QString::fromStdString(file));
    alice.signOff();
    EXPECT_TRUE(sending.log.empty()) << "an answer came from within a request";
    EXPECT_TRUE(alice.busy());
    ASSERT_TRUE(settle(alice));
    EXPECT_EQ(sending.log, (std::vector<std::string>{"signedOn", "sent", "signedOff"}));
    EXPECT_NE(sending.sessionOnAnswer, 0) << "the identifier is up to date when signedOn comes";
    EXPECT_EQ(alice.sessionId(), 0);

    MailAccountService bobService(account("bob"));
    MailRunner bob(bobService);
    Answers taking(bob);
    bob.signOn();
    // Delivery runs behind SMTP: search until the mail is there.
    for (int round = 0; round < 150 && taking.replies.empty(); ++round) {
        bob.findReplies(token);
        ASSERT_TRUE(settle(bob));
        if (taking.replies.empty())
            QThread::msleep(100);
    }
    ASSERT_EQ(taking.replies.size(), 1u) << "the mail did not arrive";
    const Reply reply = taking.replies.front();
    bob.fetchGameFile(reply);
    bob.deleteReply(reply);
    bob.findReplies(token);
    ASSERT_TRUE(settle(bob));
    EXPECT_EQ(readFile(taking.fetchedPath), gameBytes(3));
    EXPECT_EQ(std::vector<std::string>(taking.log.end() - 3, taking.log.end()),
              (std::vector<std::string>{"fetched", "deleted", "repliesFound"}));
    EXPECT_TRUE(taking.replies.empty()) << "the deleted reply is still listed";
    EXPECT_NE(bob.sessionId(), 0);
}

// A failure names its request, its number and the server's words; the requests behind it run
// all the same. Each send's answer, good or bad, is known by the number its request returned.
TEST(MailRunner, FailuresComeWithTheirNumberAndTheRunnerGoesOn)
{
    REQUIRE_MAILSTACK();
    QTemporaryDir dir;
    const std::string file = gameFile(dir, 4);

    MailAccount wrong = account("bob");
    wrong.password = "Wr0ng-Secret!";
    MailAccountService refused(wrong);
    MailRunner refusedRunner(refused);
    Answers refusedAnswers(refusedRunner);
    refusedRunner.findReplies(QStringLiteral("x"));
    refusedRunner.findChallenges();
    refusedRunner.signOn();
    ASSERT_TRUE(settle(refusedRunner));
    ASSERT_EQ(refusedAnswers.failures.size(), 3u);
    EXPECT_EQ(refusedAnswers.failures[0].operation, MailRunner::Operation::FindReplies);
    EXPECT_EQ(refusedAnswers.failures[0].number, kInvalidSession);
    EXPECT_EQ(refusedAnswers.failures[1].operation, MailRunner::Operation::FindChallenges);
    EXPECT_EQ(refusedAnswers.failures[1].number, kInvalidSession);
    EXPECT_EQ(refusedAnswers.failures[2].operation, MailRunner::Operation::SignOn);
    EXPECT_EQ(refusedAnswers.failures[2].number, kLoginFailed);
    EXPECT_FALSE(refusedAnswers.failures[2].reason.empty());
    EXPECT_FALSE(refusedAnswers.busyOnAnswer) << "the last answer leaves the runner busy";
    EXPECT_EQ(refusedRunner.sessionId(), 0);

    MailAccountService aliceService(account("alice"));
    MailRunner alice(aliceService);
    Answers answers(alice);
    alice.signOn();
    const quint64 refusedSend = alice.sendGame(QStringLiteral("nobody@example.test"), QStringLiteral("x"),
                                               QStringLiteral("x"), QString::fromStdString(file));
    alice.deleteReply(Reply{1, "x", 1, {}});
    const quint64 goodSend = alice.sendGame(QStringLiteral("bob@example.test"),
                                            QStringLiteral("Kestrin' Game: ") + QString::fromStdString(uniqueToken()),
                                            QStringLiteral("x"), QString::fromStdString(file));
    EXPECT_EQ(alice.sendsAnswered(), 0u);
    ASSERT_TRUE(settle(alice));
    EXPECT_EQ(answers.log, (std::vector<std::string>{"signedOn", "failed", "failed", "sent"}));
    EXPECT_EQ(answers.sendsHeard, (std::vector<quint64>{refusedSend, goodSend}));
    EXPECT_NE(refusedSend, goodSend);
    ASSERT_EQ(answers.failures.size(), 2u);
    EXPECT_EQ(answers.failures[0].operation, MailRunner::Operation::SendGame);
    EXPECT_EQ(answers.failures[0].number, kUnknownRecipient);
    EXPECT_NE(answers.failures[0].reason.find("550"), std::string::npos) << answers.failures[0].reason;
    EXPECT_EQ(answers.failures[1].operation, MailRunner::Operation::DeleteReply);
    EXPECT_EQ(answers.failures[1].number, kNotSaved);
}

namespace {

/// bob's account whose sign-on is readied by the UI thread, and whose network part waits until
/// the UI thread opens a gate.
class GatedService final : public MailAccountService {
public:
    GatedService() : MailAccountService(kestrin::mail::test::account("bob")) {}
    std::function<void()> prepareSignOn() override
    {
        preparedOn = QThread::currentThread();
        if (refuse)
            throw MailError(kBadAccount, "Mail is not set up yet.");
        return [this] {
            networkOn = QThread::currentThread();
            gate.get_future().wait();
            signOn();
        };
    }
    std::promise<void> gate;
    bool refuse = false;
    QThread* preparedOn = nullptr;
    QThread* networkOn = nullptr;
};

}  // namespace

// The sign-on's network part cannot end until the UI thread has run a timer of its own, which
// it can only do while the call is under way.
TEST(MailRunner, TheUiThreadRunsWhileACallIsUnderWay)
{
    REQUIRE_MAILSTACK();
    GatedService service;
    MailRunner runner(service);
    Answers answers(runner);
    int32_t sessionMeanwhile = -1;
    QTimer::singleShot(0, [&] {
        sessionMeanwhile = runner.sessionId();
        service.gate.set_value();
    });
    runner.signOn();
    ASSERT_TRUE(settle(runner));
    EXPECT_EQ(answers.log, std::vector<std::string>{"signedOn"});
    EXPECT_EQ(sessionMeanwhile, 0) << "reads during the call give the state from before it";
    EXPECT_NE(runner.sessionId(), 0);
    EXPECT_EQ(service.preparedOn, QThread::currentThread()) << "the password is asked on the UI thread";
    ASSERT_NE(service.networkOn, nullptr);
    EXPECT_NE(service.networkOn, QThread::currentThread());

    // Signed on, nothing is readied (nobody is asked) again.
    service.preparedOn = nullptr;
    runner.signOn();
    ASSERT_TRUE(settle(runner));
    EXPECT_EQ(service.preparedOn, nullptr);
    EXPECT_EQ(answers.log.back(), "signedOn");
}

// A sign-on that cannot start is answered in its turn, after what was asked before it.
TEST(MailRunner, ASignOnThatCannotStartIsAnsweredInItsTurn)
{
    GatedService service;
    service.refuse = true;
    MailRunner runner(service);
    Answers answers(runner);
    runner.signOff();
    runner.signOn();
    EXPECT_TRUE(answers.log.empty());
    ASSERT_TRUE(settle(runner));
    EXPECT_EQ(answers.log, (std::vector<std::string>{"signedOff", "failed"}));
    ASSERT_EQ(answers.failures.size(), 1u);
    EXPECT_EQ(answers.failures[0].operation, MailRunner::Operation::SignOn);
    EXPECT_EQ(answers.failures[0].number, kBadAccount);
}

namespace {

/// A service whose search fails with a fault that is no MailError.
class FaultyService final : public MailService {
public:
    int32_t sessionId() const override { return 0; }
    void signOn() override {}
    void signOff() override {}
    void sendGame(const std::string&, const std::string&, const std::string&, const std::string&) override {}
    std::vector<Reply> findReplies(const std::string&) override { throw std::runtime_error("disk full"); }
    std::string fetchGameFile(const Reply&) override { return {}; }
    void deleteReply(const Reply&) override {}
};

}  // namespace

// Any other fault of a call comes back as the general failure, with its words.
TEST(MailRunner, AFaultThatIsNoMailErrorIsAGeneralFailure)
{
    FaultyService service;
    MailRunner runner(service);
    Answers answers(runner);
    runner.findReplies(QStringLiteral("x"));
    runner.signOff();
    ASSERT_TRUE(settle(runner));
    EXPECT_EQ(answers.log, (std::vector<std::string>{"failed", "signedOff"}));
    ASSERT_EQ(answers.failures.size(), 1u);
    EXPECT_EQ(answers.failures[0].operation, MailRunner::Operation::FindReplies);
    EXPECT_EQ(answers.failures[0].number, kGeneralFailure);
    EXPECT_EQ(answers.failures[0].reason, "disk full");
}
