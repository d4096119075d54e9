#pragma once
// The wait for the reply run without a window: a view, tray and prompt that only record what
// the scan asks of them, over a real session, a real game file and an inbox held in memory.

#include "FakeInbox.h"
#include "CellAt.h"
#include "RunEvents.h"
#include "game/GameFile.h"
#include "game/GameModel.h"

#include <session/GameSession.h>
#include <session/Prompt.h>
#include <session/ReplyScan.h>
#include <session/ScanView.h>
#include <session/TrayState.h>

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace kestrin::session::testing {

using namespace std::chrono_literals;

/// The scan's clock needs the thread's event dispatcher, which the application brings.
class CoreApplication final : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "test_Session";
        static char* argv[] = {name, nullptr};
        m_app = std::make_unique<QCoreApplication>(argc, argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QCoreApplication> m_app;
};
inline ::testing::Environment* const kCoreApplication = ::testing::AddGlobalTestEnvironment(new CoreApplication);

/// The main window as the scan sees it: the session's game.
class RecordingView final : public ScanView {
public:
    explicit RecordingView(GameSession& session) : m_session(session) {}

    void closeOptionsPane() override {}
    void hideHelp() override {}
    bool gameOver() const override { return m_session.model().result().kind == game::GameResult::Kind::Won; }
    int stoneCount() const override { return m_session.model().stoneCount(); }
    void showWindow() override {}
    void hideWindow() override {}
    void focusWindow() override {}
    void keepWindowPlaced() override {}
    QString savePath() const override { return m_session.gameFilePath(); }
    QString opponentName() const override { return QStringLiteral("Bob"); }
    QString opponentAddress() const override { return QStringLiteral("bob@example.org"); }
    QString gameStartTime() const override { return m_session.model().startTime(); }
    void setAwaitingReply(bool awaiting) override { m_session.model().setAwaitingReply(awaiting); }
    void notifyYourTurn() override {}
    void minimiseWindow() override {}

private:
    GameSession& m_session;
};

class QuietTray final : public TrayView {
public:
    void show(TrayState, int) override {}
    void refresh() override {}
    void stopAnimations() override {}
    void stopSleepAnimation() override {}
    int nextScanFrame(int current) override { return (current + 1) % 5; }
    void setTrayFlag(bool) override {}
};

/// Answers every box with `answer` and keeps the texts shown.
class AnsweringPrompt final : public Prompt {
public:
    int answer = Ok;
    QStringList texts;
    /// Runs as each box shows, for what a test looks at then.
    std::function<void()> onMessage;

    int message(const QString& text, const QString&, Buttons, Icon) override
    {
        if (onMessage)
            onMessage();
        texts << text;
        return answer;
    }
    QString input(const QString&, const QString&, const QString& defaultText) override { return defaultText; }
};

/// Runs the thread's events until the session's mail runner has answered all it was asked.
inline bool mailSettled(const GameSession& session)
{
    using namespace std::chrono_literals;
    return kestrin::testing::runEventsUntil(
        [&session] { return !session.mailRunner() || !session.mailRunner()->busy(); }, 10s);
}

/// Ann's first move of a Mail game named "14:03:27" is on file and mailed to Bob.
inline game::GameFileContents mailedBoard()
{
    game::GameFileContents f;
    f.turnNumber = 1;
    f.currentPlayer = 2;
    f.player1Name = "Ann";
    f.player2Name = "Bob";
    f.gameStartTime = "14:03:27";
    f.gameStyle = static_cast<uint8_t>(game::GameStyle::Mail);
    f.cells[44] = "1";
    return f;
}

/// Bob's answer to it: his stone on 45, and the move back to Ann.
inline game::GameFileContents bobsAnswer()
{
    game::GameFileContents f = mailedBoard();
    f.cells[45] = "20";
    f.currentPlayer = 1;
    f.turnNumber = 2;
    f.message = "your move";
    return f;
}

inline QByteArray bytesOf(const game::GameFileContents& contents)
{
    const auto encoded = game::encodeGameFile({}, contents, true);
    return QByteArray(reinterpret_cast<const char*>(encoded.data()), static_cast<qsizetype>(encoded.size()));
}

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// A session, its wait for the reply and everything that wait talks to.
struct ScanParts {
    explicit ScanParts(const QString& folder) : inbox(folder), view(session), scan(view, tray, session, prompt, true)
    {
        session.setGameFilePath(folder + QStringLiteral("/game.kgm"));
        session.setPrompt(&prompt);
        session.setMailService(&inbox);
        QObject::connect(&session, &GameSession::loadStarted,
                         [this] { loadsWithReply.push_back(session.hasFetchedReply()); });
    }

    // The runner goes before the inbox it calls.
    ~ScanParts() { session.setMailService(nullptr); }

    /// One tick of the scan's clock, run to the end of its chain of mail requests.
    void tick()
    {
        scan.tick();
        ASSERT_TRUE(kestrin::testing::runEventsUntil([this] { return !scan.tickUnderWay(); }, 10s));
        ASSERT_TRUE(mailSettled(session));
    }

    /// The move is on file and mailed with scanning on: the wait begins.
    void mailMove(const game::GameFileContents& board = mailedBoard())
    {
        QFile file(session.gameFilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytesOf(board));
        file.close();
        session.model().setStartTime(QString::fromStdString(board.gameStartTime));
        session.options().setScan(true);
        scan.startAfterMove();
        ASSERT_EQ(scan.phase(), ReplyScan::Phase::FirstTick);
    }

    GameSession session;
    window::testing::FakeInbox inbox;
    RecordingView view;
    QuietTray tray;
    AnsweringPrompt prompt;
    ReplyScan scan;
    /// At each load the scan started: whether the session held the reply by then.
    std::vector<bool> loadsWithReply;
};

/// Each test in a folder of its own, for the game file and the mails' attachments.
class SessionScan : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }
    QString folder() const { return m_folder.path(); }

private:
    QTemporaryDir m_folder;
};

}  // namespace kestrin::session::testing
