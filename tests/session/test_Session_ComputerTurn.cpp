// The computer's turn in a Single Player game, run by the session without a window: what it
// tells the views, in order, at each level; Strongest answering through the event loop; and
// its answer dropped once the game has moved on.
#include "SessionParts.h"

#include <game/GameFile.h>
#include <game/GameModel.h>
#include <session/ComputerTurn.h>
#include <session/GameSession.h>
#include <settings/OptionsModel.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrin::session::testing {
namespace {

using settings::ComputerLevel;

/// Blue (the computer) makes five at 62 through the gap of its broken four; red's three at
/// 11-13 is what the rule-based opponent blocks first, at 14.
game::GameFileContents brokenFour()
{
    game::GameFileContents f;
    f.turnNumber = 5;
    f.currentPlayer = 2;
    f.player1Name = "You";
    f.player2Name = "The Computer";
    f.gameStyle = static_cast<uint8_t>(game::GameStyle::SinglePlayer);
    for (int red : {11, 12, 13, 90, 98})
        f.cells[static_cast<size_t>(red)] = "1";
    for (int blue : {60, 61, 63, 64})
        f.cells[static_cast<size_t>(blue)] = "2";
    return f;
}

/// Every cell taken, with no five anywhere: no level finds a cell.
game::GameFileContents fullBoard()
{
    game::GameFileContents f = brokenFour();
    f.turnNumber = 40;
    for (int i = 0; i < 100; ++i)
        f.cells[static_cast<size_t>(i)] = (i / 10 + (i % 10) / 2) % 2 ? "1" : "2";
    return f;
}

/// A session with the computer to move, and what its turn told the views, in order.
class ComputerTurnTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        ComputerTurn& turn = computer();
        QObject::connect(&turn, &ComputerTurn::cellChosen,
                         [this](game::Cell cell) { told("cell " + std::to_string(cell.index())); });
        QObject::connect(&turn, &ComputerTurn::busyChanged, [this](bool busy) { told(busy ? "busy" : "idle"); });
        QObject::connect(&turn, &ComputerTurn::thinkingChanged,
                         [this](bool thinking) { told(thinking ? "thinking" : "not thinking"); });
        QObject::connect(&turn, &ComputerTurn::handedBack, [this] { told("handed back"); });
        QObject::connect(&turn, &ComputerTurn::searchEnded, [this] { told("search ended"); });
    }

public:
    /// `contents` is on the board, read from a real game file, at `level`.
    void loadBoard(const game::GameFileContents& contents, ComputerLevel level)
    {
        const QString path = m_folder.filePath(QStringLiteral("game%1.kgm").arg(++m_files));
        int stones = 0;
        ASSERT_TRUE(game::saveGameFile(path, contents, stones));
        session.model().load(path);
        session.options().setComputerLevel(level);
    }

protected:
    ComputerTurn& computer() { return session.computerTurn(); }

    /// Runs the event loop until the search has ended or ten seconds have passed.
    bool waitForSearchEnd()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!searchEnded() && std::chrono::steady_clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return searchEnded();
    }

    std::vector<std::string> takeTold() { return std::exchange(m_told, {}); }

    GameSession session;

private:
    void told(const std::string& what) { m_told.push_back(what); }
    bool searchEnded() const { return !m_told.empty() && m_told.back() == "search ended"; }

    QTemporaryDir m_folder;
    int m_files = 0;
    std::vector<std::string> m_told;
};

template <typename Case>
std::string caseName(const ::testing::TestParamInfo<Case>& param)
{
    return param.param.name;
}

struct InstantCase {
    const char* name;
    ComputerLevel level;
    game::GameFileContents (*board)();
    std::vector<std::string> told;
};

class InstantLevel : public ComputerTurnTest, public ::testing::WithParamInterface<InstantCase> {};

// Classic and Sound answer inside the call, never thinking in the background; with no cell to
// play the turn still ends and hands the window back.
TEST_P(InstantLevel, AnswersInsidePlay)
{
    const InstantCase& c = GetParam();
    loadBoard(c.board(), c.level);
    computer().play();
    EXPECT_EQ(takeTold(), c.told);
    EXPECT_FALSE(computer().thinking());
}

INSTANTIATE_TEST_SUITE_P(
    Levels, InstantLevel,
    ::testing::Values(
        InstantCase{"Classic", ComputerLevel::Classic, brokenFour, {"busy", "cell 14", "idle", "handed back"}},
        InstantCase{"Sound", ComputerLevel::Sound, brokenFour, {"busy", "cell 62", "idle", "handed back"}},
        InstantCase{"ClassicOnAFullBoard", ComputerLevel::Classic, fullBoard, {"busy", "idle", "handed back"}},
        InstantCase{"SoundOnAFullBoard", ComputerLevel::Sound, fullBoard, {"busy", "idle", "handed back"}}),
    caseName<InstantCase>);

TEST_F(ComputerTurnTest, StrongestHandsTheWindowBackAndAnswersThroughTheEventLoop)
{
    loadBoard(brokenFour(), ComputerLevel::Strongest);
    computer().play();
    EXPECT_EQ(takeTold(), (std::vector<std::string>{"busy", "thinking", "handed back"}));
    EXPECT_TRUE(computer().thinking());

    // A second call while it thinks neither restarts the search nor tells anything again.
    computer().play();
    EXPECT_EQ(takeTold(), std::vector<std::string>{});
    EXPECT_TRUE(computer().thinking());

    ASSERT_TRUE(waitForSearchEnd());
    EXPECT_EQ(takeTold(), (std::vector<std::string>{"not thinking", "cell 62", "idle", "handed back", "search ended"}));
    EXPECT_FALSE(computer().thinking());
}

// Once the game has moved on the thinking ends at once and the answer, when it comes, is not
// played. Only the program's end leaves the tray as it is.
struct MovedOnCase {
    const char* name;
    std::function<void(GameSession&, ComputerTurnTest&)> moveOn;  // a test's own load for another file
    std::vector<std::string> told;
};

class MovedOn : public ComputerTurnTest, public ::testing::WithParamInterface<MovedOnCase> {};

TEST_P(MovedOn, DropsTheAnswer)
{
    const MovedOnCase& c = GetParam();
    loadBoard(brokenFour(), ComputerLevel::Strongest);
    computer().play();
    ASSERT_TRUE(computer().thinking());
    takeTold();

    c.moveOn(session, *this);
    EXPECT_FALSE(computer().thinking());
    EXPECT_EQ(takeTold(), c.told);

    ASSERT_TRUE(waitForSearchEnd());
    EXPECT_EQ(takeTold(), std::vector<std::string>{"search ended"}) << "no cell of the old search";
}

INSTANTIATE_TEST_SUITE_P(
    Ways, MovedOn,
    ::testing::Values(MovedOnCase{"ANewGame",
                                  [](GameSession& game, ComputerTurnTest&) { game.startSinglePlayerGame(); },
                                  {"not thinking", "idle"}},
                      MovedOnCase{"AnotherFile",
                                  [](GameSession&, ComputerTurnTest& fixture) {
                                      game::GameFileContents other = brokenFour();
                                      other.cells[90] = "";
                                      other.cells[91] = "1";
                                      fixture.loadBoard(other, ComputerLevel::Strongest);
                                  },
                                  {"not thinking", "idle"}},
                      MovedOnCase{"TheProgramsEnd",
                                  [](GameSession&, ComputerTurnTest&) {
                                      // What the application says as its event loop ends, said at once, so
                                      // that no answer can come first.
                                      ASSERT_TRUE(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit",
                                                                            Qt::DirectConnection));
                                  },
                                  {"not thinking"}}),
    caseName<MovedOnCase>);

// The same board loaded again is the same question: the search under way answers it.
TEST_F(ComputerTurnTest, TheSameBoardLoadedAgainKeepsTheSearch)
{
    loadBoard(brokenFour(), ComputerLevel::Strongest);
    computer().play();
    takeTold();
    loadBoard(brokenFour(), ComputerLevel::Strongest);
    EXPECT_TRUE(computer().thinking());
    ASSERT_TRUE(waitForSearchEnd());
    EXPECT_EQ(takeTold(), (std::vector<std::string>{"not thinking", "cell 62", "idle", "handed back", "search ended"}));
}

}  // namespace
}  // namespace kestrin::session::testing
