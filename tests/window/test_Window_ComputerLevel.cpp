// The computer's level through the real window: picked in the options pane beside Single
// Player, kept in the real store, and played: Sound at once, Strongest off the UI thread with
// the window usable meanwhile and a new game cancelling the search.
#include "Controls.h"
#include "PlayFixture.h"

#include "window/app/Twips.h"
#include <session/ComputerTurn.h>

#include <settings/OptionsModel.h>
#include <settings/SettingsStore.h>

#include <hivekeep/Registry.h>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include <chrono>
#include <functional>

using namespace kestrin;
using namespace kestrin::window;
using namespace kestrin::window::testing;
using settings::ComputerLevel;

namespace {

hivekeep::Variant storedLevel()
{
    return hivekeep::Registry().GetSetting(hivekeep::RootKeys::HKEY_CURRENT_USER, settings::kKeyPath, "ComputerLevel");
}

class ComputerLevelTest : public PlayFixture {
protected:
    QToolButton* levelButton() { return &control<QToolButton>(options(), "Btn_Level"); }
    QList<QAction*> levels() { return levelButton()->menu()->actions(); }

    /// Runs the event loop's pending work until `done` holds or ten seconds have passed.
    static bool waitFor(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }

    int stones() const { return gameModel().stoneCount(); }

    /// A Single Player game at `level` with the human to move.
    void startGame(ComputerLevel level)
    {
        model().setComputerLevel(level);
        chooseStyle(2);
        click(&control<QPushButton>(game(), "Btn_New"));
        ASSERT_EQ(stones(), 0);
    }
};

TEST_F(ComputerLevelTest, TheLevelSitsOnTheGameStyleFrameAndTheStylesStayAsTheyWere)
{
    openPane();
    ASSERT_NE(levelButton(), nullptr);
    QStringList names;
    for (QAction* a : levels())
        names << a->text();
    EXPECT_EQ(names, (QStringList{"Classic", "Sound", "Strongest"}));
    EXPECT_EQ(levelButton()->text(), QStringLiteral("Classic")) << "nothing stored";
    EXPECT_TRUE(levels()[0]->isChecked());

    // The styles keep their captions and places.
    const struct {
        const char* text;
        QPoint at;
    } styles[] = {{"Mail", twipsRect(60, 240, 615, 255).topLeft()},
                  {"Local", twipsRect(840, 225, 735, 255).topLeft()},
                  {"Single Player", twipsRect(60, 510, 1275, 255).topLeft()}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(optionButton(options(), "OptSet4", i).text(), QString::fromUtf8(styles[i].text));
        EXPECT_EQ(optionButton(options(), "OptSet4", i).pos(), styles[i].at) << styles[i].text;
    }
    EXPECT_EQ(control<QGroupBox>(options(), "fraGame").geometry(), twipsRect(255, 630, 1875, 795));
    EXPECT_EQ(control<QGroupBox>(options(), "fraGame").title(), QStringLiteral("Game Style"));

    // On the frame's top line, right of its caption, within the frame and clear of the Help
    // Text frame above; wide enough for the longest level.
    const QRect frame = control<QGroupBox>(options(), "fraGame").geometry();
    const QRect button = levelButton()->geometry();
    EXPECT_GE(
        button.left(),
        frame.left() +
            control<QGroupBox>(options(), "fraGame").fontMetrics().horizontalAdvance(QStringLiteral("Game Style")));
    EXPECT_LE(button.right(), frame.right());
    EXPECT_TRUE(button.contains(QPoint(button.center().x(), frame.top()))) << "on the frame's top line";
    EXPECT_FALSE(button.intersects(control<QGroupBox>(options(), "Frame1").geometry()));
    EXPECT_GE(button.width(), levelButton()->fontMetrics().horizontalAdvance(QStringLiteral("Strongest")));

    // It is the Single Player style's: greyed for the others.
    EXPECT_EQ(levelButton()->isEnabled(), model().gameStyle() == settings::GameStyle::SinglePlayer);
    for (auto style : {settings::GameStyle::Mail, settings::GameStyle::SinglePlayer, settings::GameStyle::Local}) {
        model().setGameStyle(style);
        EXPECT_EQ(levelButton()->isEnabled(), style == settings::GameStyle::SinglePlayer) << int(style);
    }
}

TEST_F(ComputerLevelTest, APickedLevelIsKeptAndComesBackAtTheNextStart)
{
    chooseStyle(2);
    openPane();
    levels()[2]->trigger();  // as the menu does when the player picks "Strongest"
    EXPECT_EQ(model().computerLevel(), ComputerLevel::Strongest);
    EXPECT_EQ(levelButton()->text(), QStringLiteral("Strongest"));
    EXPECT_EQ(storedLevel(), hivekeep::Variant(int32_t{2}));
    closePane();

    m_game.reset();
    m_game = std::make_unique<GameWindow>(std::make_unique<RecordingPrompt>());
    m_game->show();
    openPane();  // where the level shows
    EXPECT_EQ(model().computerLevel(), ComputerLevel::Strongest);
    EXPECT_EQ(levelButton()->text(), QStringLiteral("Strongest"));
    EXPECT_TRUE(levels()[2]->isChecked());
}

TEST_F(ComputerLevelTest, SoundAnswersInsideTheMove)
{
    startGame(ComputerLevel::Sound);
    clickCell(44);
    EXPECT_EQ(stones(), 2);
    EXPECT_FALSE(game().session().computerTurn().thinking());
    EXPECT_EQ(gameModel().currentPlayer(), 1);
}

TEST_F(ComputerLevelTest, StrongestThinksWhileTheWindowStaysUsable)
{
    startGame(ComputerLevel::Strongest);
    clickCell(44);
    // The click has returned with the computer still thinking: its stone is not there yet, the
    // window takes input, the board does not.
    EXPECT_TRUE(game().session().computerTurn().thinking());
    EXPECT_EQ(stones(), 1);
    EXPECT_TRUE(game().isEnabled());
    EXPECT_TRUE(control<QPushButton>(game(), "Btn_New").isEnabled());
    EXPECT_EQ(file().cells[44], "10");
    clickCell(0);
    EXPECT_EQ(stones(), 1);
    EXPECT_TRUE(m_prompt->m_messages.isEmpty()) << m_prompt->m_messages.join(QStringLiteral(" | ")).toStdString();

    ASSERT_TRUE(waitFor([this] { return !game().session().computerTurn().thinking(); }));
    waitForMove(game().session());
    EXPECT_EQ(stones(), 2);
    EXPECT_EQ(gameModel().currentPlayer(), 1);
    int computerStones = 0;
    for (const std::string& code : file().cells)
        computerStones += code == "20" ? 1 : 0;
    EXPECT_EQ(computerStones, 1) << "the computer's move is saved";
    EXPECT_TRUE(control<BoardView>(game(), "Board").markerShown()) << "the board is the player's again";

    // And the game goes on: the next move is answered the same way.
    clickCell(33);
    ASSERT_TRUE(waitFor([this] { return !game().session().computerTurn().thinking(); }));
    waitForMove(game().session());
    EXPECT_EQ(stones(), 4);
}

TEST_F(ComputerLevelTest, ANewGameCancelsTheSearchAndItsAnswerIsDropped)
{
    startGame(ComputerLevel::Strongest);
    int ended = 0;
    QObject::connect(&game().session().computerTurn(), &session::ComputerTurn::searchEnded, [&ended] { ++ended; });
    clickCell(44);
    ASSERT_TRUE(game().session().computerTurn().thinking());
    click(&control<QPushButton>(game(), "Btn_New"));
    EXPECT_FALSE(game().session().computerTurn().thinking());
    EXPECT_EQ(stones(), 0);

    ASSERT_TRUE(waitFor([&ended] { return ended == 1; }));
    EXPECT_EQ(stones(), 0) << "no stone of the old search in the new game";
    EXPECT_TRUE(control<BoardView>(game(), "Board").markerShown());
    clickCell(55);
    ASSERT_TRUE(waitFor([this] { return !game().session().computerTurn().thinking(); }));
    waitForMove(game().session());
    EXPECT_EQ(stones(), 2);
}

}  // namespace

namespace {

// A game file carries no level: a loaded game with the computer to move is answered at the
// level the store holds. Blue (the computer) can make five at 62 through the gap of its broken
// four; red has a three at 11-13 that the rule-based opponent blocks first at 14.
struct LoadedCase {
    const char* name;
    std::optional<ComputerLevel> stored;
    int expected;
};

class LoadedGame : public ComputerLevelTest, public ::testing::WithParamInterface<LoadedCase> {};

TEST_P(LoadedGame, IsAnsweredAtTheStoredLevel)
{
    const LoadedCase& c = GetParam();
    if (c.stored) {
        game().settingsStore().writeComputerLevel(*c.stored);
        m_game.reset();
        m_game = std::make_unique<GameWindow>(std::make_unique<RecordingPrompt>());
        control<QLineEdit>(game(), "Txt_FilePath").setText(filePath());
        game().show();
    }
    chooseStyle(2);
    game::GameFileContents f;
    f.turnNumber = 5;
    f.currentPlayer = 2;
    f.player1Name = "You";
    f.player2Name = "The Computer";
    f.gameStyle = 2;
    for (int red : {11, 12, 13, 90, 98})
        f.cells[static_cast<size_t>(red)] = "1";
    for (int blue : {60, 61, 63, 64})
        f.cells[static_cast<size_t>(blue)] = "2";
    int written = 0;
    ASSERT_TRUE(game::saveGameFile(filePath(), f, written));
    click(&control<QPushButton>(game(), "Btn_LoadGame"));
    ASSERT_TRUE(waitFor([this] { return !game().session().computerTurn().thinking(); }));
    waitForMove(game().session());
    EXPECT_EQ(gameModel().stone(game::cellAt(c.expected)), game::Stone::Blue) << c.name;
    EXPECT_EQ(stones(), 10);
}

std::string loadedName(const ::testing::TestParamInfo<LoadedCase>& param) { return param.param.name; }

INSTANTIATE_TEST_SUITE_P(Levels, LoadedGame,
                         ::testing::Values(LoadedCase{"NothingStoredIsClassic", std::nullopt, 14},
                                           LoadedCase{"Classic", ComputerLevel::Classic, 14},
                                           LoadedCase{"Sound", ComputerLevel::Sound, 62},
                                           LoadedCase{"Strongest", ComputerLevel::Strongest, 62}),
                         loadedName);

}  // namespace
