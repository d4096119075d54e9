// A player's move as the session runs it, without a window: the checks and their words, the
// stone shown before the save, the game handed on (loaded again, mailed with the wait for the
// reply, or left to be sent by hand), a win, a file that refuses the save, and the computer's
// turn lasting until its answer's move is done.
#include "CellAt.h"
#include "SessionParts.h"

#include <session/ComputerTurn.h>
#include <session/MoveStep.h>
#include <settings/OptionsModel.h>

#include <QDir>
#include <QtCore/qtestsupport_core.h>
#include <functional>
#include <gtest/gtest.h>

namespace kestrin::session::testing {
namespace {

using Phase = MoveStep::Phase;
using settings::SendMode;

/// Ann to move at turn 5 (a five counts from there) against Bob, stones at `red` and `blue`.
game::GameFileContents gameOf(game::GameStyle style, std::initializer_list<int> red = {},
                              std::initializer_list<int> blue = {})
{
    game::GameFileContents f;
    f.turnNumber = 5;
    f.currentPlayer = 1;
    f.player1Name = "Ann";
    f.player2Name = "Bob";
    f.gameStyle = static_cast<uint8_t>(style);
    for (int cell : red)
        f.cells[static_cast<size_t>(cell)] = "1";
    for (int cell : blue)
        f.cells[static_cast<size_t>(cell)] = "2";
    return f;
}

QString alreadyMoved(const QString& path)
{
    return QStringLiteral("You've already done your move. Send the file %1 to your opponent and wait for him/her to "
                          "do his/her turn, place the return file from your opponent in the same place and press "
                          "'Load'.")
        .arg(path);
}

class SessionMove : public SessionScan {
protected:
    SessionMove() : m_parts(folder())
    {
        session().setReplyScan(&m_parts.scan);
        MoveStep& step = session().moveStep();
        QObject::connect(&step, &MoveStep::phaseChanged, [this](Phase phase) { m_phases.push_back(phase); });
        QObject::connect(&step, &MoveStep::moveAsked, [this] { ++m_asked; });
        QObject::connect(&step, &MoveStep::opponentAddressWanted, [this] { ++m_addressWanted; });
        QObject::connect(&session(), &GameSession::loadStarted, [this] { ++m_loads; });
    }

    GameSession& session() { return m_parts.session; }
    const game::GameModel& model() { return m_parts.session.model(); }
    QString path() { return session().gameFilePath(); }
    QStringList& told() { return m_parts.prompt.texts; }

    /// Writes `contents` as the game file and loads it; what the load said is forgotten.
    void start(const game::GameFileContents& contents)
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytesOf(contents));
        file.close();
        session().load();
        told().clear();
        m_phases.clear();
        m_loads = 0;
    }
    void startMail(SendMode mode, const QString& address = QStringLiteral("bob@example.org"))
    {
        session().options().setSendMode(mode);
        session().options().setOpponentAddress(address);
        start(gameOf(game::GameStyle::Mail));
        ASSERT_TRUE(session().options().isMailGame());
    }
    /// Lets the stone show until the move has left `phase`.
    void waitWhile(Phase phase)
    {
        ASSERT_TRUE(QTest::qWaitFor([this, phase] { return session().moveStep().phase() != phase; }, 10000));
    }
    game::GameFileContents onFile() { return game::loadGameFile(path()).value_or(game::GameFileContents{}); }

    ScanParts m_parts;
    std::vector<Phase> m_phases;
    int m_asked = 0;
    int m_addressWanted = 0;
    int m_loads = 0;
};

TEST_F(SessionMove, LocalMoveShowsTheStoneThenSavesAndLoadsTheFileAgain)
{
    start(gameOf(game::GameStyle::Local));
    const QByteArray before = readFile(path());
    session().playAt(game::cellAt(44));
    EXPECT_EQ(model().stone(game::cellAt(44)), game::Stone::Red);
    EXPECT_EQ(session().moveStep().phase(), Phase::ShowingStone);
    EXPECT_EQ(readFile(path()), before) << "saved only once the stone has shown";

    // The board takes no other move meanwhile.
    session().playAt(game::cellAt(45));
    EXPECT_EQ(told(), QStringList{alreadyMoved(path())});
    EXPECT_EQ(model().stone(game::cellAt(45)), game::Stone::Empty);

    waitWhile(Phase::ShowingStone);
    EXPECT_EQ(m_phases, (std::vector<Phase>{Phase::ShowingStone, Phase::Idle}));
    EXPECT_EQ(m_asked, 2);
    EXPECT_EQ(onFile().cells[44], "10");
    EXPECT_EQ(onFile().currentPlayer, 2);
    EXPECT_EQ(m_loads, 1);
    EXPECT_EQ(game::indexOf(model().lastMove()), 44);
    EXPECT_EQ(model().currentPlayer(), 2);
    EXPECT_EQ(told().size(), 1);

    // A cell that holds a stone takes no move and says nothing.
    session().playAt(game::cellAt(44));
    EXPECT_EQ(told().size(), 1);
    EXPECT_EQ(session().moveStep().phase(), Phase::Idle);
}

// Each check refuses before any stone is placed, says why, and leaves the file as it was.
TEST_F(SessionMove, RefusedMoveSaysWhyAndPlacesNothing)
{
    struct Case {
        const char* name;
        std::function<void()> setUp;
        QString text;
        bool addressWanted;
    };
    const QString unusable = folder();
    const Case cases[] = {
        {"no usable game file",
         [&] {
             start(gameOf(game::GameStyle::Local));
             session().setGameFilePath(unusable);
         },
         game::GameModel::invalidFileText(unusable), false},
        {"the game is won", [this] { start(gameOf(game::GameStyle::Local, {0, 1, 2, 3, 4}, {10, 11, 12, 13})); },
         QStringLiteral("The game is over, face facts! Press 'New' to start a new game."), false},
        {"auto mail without an address", [this] { startMail(SendMode::Auto, QStringLiteral("bob.example.org")); },
         QStringLiteral("You've set mailing to 'Auto' but have either forgotten to enter your opponents e-mail "
                        "address or you have entered it incorrectly."),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_asked = m_addressWanted = 0;
        c.setUp();
        const QByteArray before = readFile(path());
        session().playAt(game::cellAt(44));
        EXPECT_EQ(told(), QStringList{c.text});
        EXPECT_EQ(m_asked, 1);
        EXPECT_EQ(m_addressWanted, c.addressWanted ? 1 : 0);
        EXPECT_EQ(model().stone(game::cellAt(44)), game::Stone::Empty);
        EXPECT_TRUE(m_phases.empty());
        EXPECT_EQ(readFile(path()), before);
        session().setGameFilePath(folder() + QStringLiteral("/game.kgm"));
    }
}

TEST_F(SessionMove, WinningMoveIsAnnouncedAtOnceAndNotLoadedAgain)
{
    start(gameOf(game::GameStyle::Local, {0, 1, 2, 3}, {10, 11, 12}));
    session().playAt(game::cellAt(4));
    EXPECT_EQ(session().status(), game::StatusKind::Won);
    EXPECT_FALSE(session().commands().allows(Command::Load));
    EXPECT_EQ(session().moveStep().phase(), Phase::ShowingStone);
    waitWhile(Phase::ShowingStone);
    EXPECT_EQ(onFile().gameStatus, "1");
    EXPECT_EQ(m_loads, 0) << "a won game stays as it ended";
    EXPECT_TRUE(told().isEmpty());
}

TEST_F(SessionMove, FileThatRefusesTheSaveKeepsTheMoveOnTheBoardAndHandsNothingOn)
{
    start(gameOf(game::GameStyle::Local));
    session().playAt(game::cellAt(44));
    // The file goes while the stone shows; a folder of its name takes its place.
    ASSERT_TRUE(QFile::remove(path()));
    ASSERT_TRUE(QDir().mkdir(path()));
    waitWhile(Phase::ShowingStone);
    EXPECT_EQ(told(), QStringList{game::GameModel::invalidFileText(path())});
    EXPECT_EQ(session().moveStep().phase(), Phase::Idle);
    EXPECT_EQ(m_loads, 0);
    EXPECT_EQ(model().stone(game::cellAt(44)), game::Stone::Red);
}

// "Auto" off, or sending chosen neither way (as a store of an older program leaves it): the
// move is saved, the board waits for the opponent, and the first such move of a run says to
// send the file by hand; later ones are not told again.
class SessionMoveByHand : public SessionMove, public ::testing::WithParamInterface<SendMode> {};

TEST_P(SessionMoveByHand, IsToldOncePerRun)
{
    startMail(GetParam());
    session().playAt(game::cellAt(44));
    waitWhile(Phase::ShowingStone);
    EXPECT_EQ(onFile().cells[44], "10");
    EXPECT_EQ(told(), QStringList{alreadyMoved(path())});
    EXPECT_EQ(m_loads, 0);
    EXPECT_EQ(m_parts.scan.phase(), ReplyScan::Phase::Off);

    session().playAt(game::cellAt(45));
    EXPECT_EQ(told(), (QStringList{alreadyMoved(path()), alreadyMoved(path())}));
    EXPECT_EQ(model().stone(game::cellAt(45)), game::Stone::Empty);

    start(gameOf(game::GameStyle::Mail, {44}, {45}));
    session().playAt(game::cellAt(55));
    waitWhile(Phase::ShowingStone);
    EXPECT_EQ(onFile().cells[55], "10");
    EXPECT_TRUE(told().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Modes, SessionMoveByHand, ::testing::Values(SendMode::Manual, SendMode::None));

// "Auto" on: the saved move goes to the mailer; its end starts the wait for the reply when
// scanning is on, and the board is the player's again.
TEST_F(SessionMove, MailedMoveStartsTheWaitForTheReplyOnceTheMailerIsDone)
{
    for (const bool scan : {false, true}) {
        SCOPED_TRACE(scan ? "scanning" : "not scanning");
        std::vector<std::string> mailedFiles;
        session().setMailMove([&] { mailedFiles.push_back(onFile().cells[44]); });
        session().options().setScan(scan);
        startMail(SendMode::Auto);
        session().playAt(game::cellAt(44));
        waitWhile(Phase::ShowingStone);
        EXPECT_EQ(mailedFiles, std::vector<std::string>{"10"}) << "mailed once, after the save";
        EXPECT_EQ(session().moveStep().phase(), Phase::Mailing);
        EXPECT_EQ(m_parts.scan.phase(), ReplyScan::Phase::Off);

        session().moveMailed();
        EXPECT_EQ(m_parts.scan.phase(), scan ? ReplyScan::Phase::FirstTick : ReplyScan::Phase::Off);
        EXPECT_EQ(session().moveStep().phase(), Phase::Idle);
        EXPECT_TRUE(told().isEmpty());
        EXPECT_EQ(m_loads, 0);
        m_parts.scan.stopTicking();
    }
}

TEST_F(SessionMove, StoneThatShowsAsTheProgramEndsIsSavedAtOnce)
{
    start(gameOf(game::GameStyle::Local));
    session().playAt(game::cellAt(44));
    session().endProgram();
    EXPECT_EQ(session().moveStep().phase(), Phase::Idle);
    EXPECT_EQ(onFile().cells[44], "10");
}

// The computer's answer is a move like the player's: its turn is over once that move is
// saved and loaded, not when its cell is chosen.
TEST_F(SessionMove, ComputerTurnLastsUntilItsAnswersMoveIsDone)
{
    QObject::connect(&session().computerTurn(), &ComputerTurn::cellChosen, &session(), &GameSession::playAt);
    std::vector<bool> busy;
    QObject::connect(&session().computerTurn(), &ComputerTurn::busyChanged, [&busy](bool b) { busy.push_back(b); });
    session().options().setComputerLevel(settings::ComputerLevel::Classic);
    game::GameFileContents f = gameOf(game::GameStyle::SinglePlayer, {44});
    f.turnNumber = 1;
    f.currentPlayer = 2;
    start(f);
    EXPECT_TRUE(session().computerTurn().busy());
    EXPECT_EQ(session().moveStep().phase(), Phase::ShowingStone);
    EXPECT_EQ(busy, std::vector<bool>{true});
    waitWhile(Phase::ShowingStone);
    EXPECT_EQ(busy, (std::vector<bool>{true, false}));
    EXPECT_FALSE(session().computerTurn().busy());
    const game::GameFileContents saved = onFile();
    EXPECT_EQ(saved.currentPlayer, 1);
    EXPECT_EQ(std::count(saved.cells.begin(), saved.cells.end(), "20"), 1);
    EXPECT_EQ(m_loads, 1);
}

}  // namespace
}  // namespace kestrin::session::testing
