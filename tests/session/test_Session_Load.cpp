// The load as the session runs it, without a window: real game files (the reference files and
// files written for the case), the problems told through a prompt that records them, the
// invitation handed on as a value, the fetched reply's mail deleted only for its very file.
#include "SessionParts.h"

#include <game/TurnText.h>
#include <settings/OptionsModel.h>

#include <QFile>
#include <cstdlib>
#include <gtest/gtest.h>

namespace kestrin::session::testing {
namespace {

using game::LoadOutcome;
using game::StatusKind;

QString referenceFile(const char* name)
{
    const char* dir = std::getenv("KESTRIN_TEST_DATA");
    return QString::fromUtf8(dir ? dir : "tests/data") + QLatin1Char('/') + QString::fromUtf8(name);
}

/// What the session told its views during the loads.
struct Heard {
    explicit Heard(GameSession& session)
    {
        QObject::connect(&session, &GameSession::gameLoaded,
                         [this](LoadOutcome::Kind kind) { loaded.push_back(kind); });
        QObject::connect(&session, &GameSession::invitationArrived,
                         [this](const Invitation& invitation) { invitations.push_back(invitation); });
        QObject::connect(&session, &GameSession::loadFinished, [this](bool open) { boardOpen.push_back(open); });
        QObject::connect(&session, &GameSession::statusChanged,
                         [this](StatusKind status) { statuses.push_back(status); });
    }
    std::vector<LoadOutcome::Kind> loaded;
    std::vector<Invitation> invitations;
    std::vector<bool> boardOpen;
    std::vector<StatusKind> statuses;
};

class SessionLoad : public SessionScan {
protected:
    SessionLoad() : m_inbox(QString())
    {
        m_session.setPrompt(&m_prompt);
        m_session.setMailService(&m_inbox);
    }
    // The runner goes before the inbox it calls.
    ~SessionLoad() override { m_session.setMailService(nullptr); }

    void loadFrom(const QString& path)
    {
        m_session.setGameFilePath(path);
        m_session.load();
    }
    /// Writes `contents` as the game file and loads it.
    void loadGame(const game::GameFileContents& contents)
    {
        const QString path = folder() + QStringLiteral("/game.kgm");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytesOf(contents));
        file.close();
        loadFrom(path);
    }

    GameSession m_session;
    AnsweringPrompt m_prompt;
    window::testing::FakeInbox m_inbox;
    Heard m_heard{m_session};
};

/// A Local game between Ann and Bob, Ann to move at turn 3 with stones at `red`.
game::GameFileContents localGame(std::initializer_list<int> red = {44}, std::initializer_list<int> blue = {45})
{
    game::GameFileContents f;
    f.turnNumber = 3;
    f.currentPlayer = 1;
    f.player1Name = "Ann";
    f.player2Name = "Bob";
    f.gameStyle = uint8_t(game::GameStyle::Local);
    for (int cell : red)
        f.cells[std::size_t(cell)] = "1";
    for (int cell : blue)
        f.cells[std::size_t(cell)] = "2";
    return f;
}

TEST_F(SessionLoad, RunningGameTakesItsStyleAndLeavesTheBoardOpen)
{
    m_session.options().setGameStyle(settings::GameStyle::SinglePlayer);
    loadFrom(referenceFile("over_old_bytes.kgm"));
    EXPECT_TRUE(m_prompt.texts.isEmpty()) << m_prompt.texts.join('|').toStdString();
    EXPECT_EQ(m_heard.loaded, std::vector{LoadOutcome::Kind::Loaded});
    EXPECT_EQ(m_heard.boardOpen, std::vector{true});
    EXPECT_TRUE(m_heard.invitations.empty());
    EXPECT_TRUE(m_heard.statuses.empty()) << "a running game says the rule as before";
    EXPECT_EQ(m_session.options().gameStyle(), settings::GameStyle::Local);
    EXPECT_EQ(m_session.model().turnNumber(), 3);
    EXPECT_TRUE(m_session.commands().allows(Command::Load));
}

TEST_F(SessionLoad, AnEndedGameSaysHowItEndedAndHoldsLoadBack)
{
    struct Case {
        const char* what;
        game::GameFileContents file;
        StatusKind status;
    };
    game::GameFileContents five = localGame({40, 41, 42, 43, 44}, {50, 51, 52, 53});
    five.turnNumber = 5;  // no five is looked for sooner
    game::GameFileContents claimed = localGame();
    claimed.gameStatus = "2";  // Bob's win as the file claims it, without a line on the board
    const Case cases[] = {
        {"five in a row", five, StatusKind::Won},
        {"a win the file claims", claimed, StatusKind::Won},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_session.startLocalGame({QStringLiteral("Ann"), QStringLiteral("Bob")});
        m_heard.statuses.clear();
        loadGame(c.file);
        EXPECT_EQ(m_session.status(), c.status);
        // Told once as the file is read, once more after the computer's turn would have come.
        EXPECT_EQ(m_heard.statuses, (std::vector{c.status, c.status}));
        EXPECT_FALSE(m_session.commands().allows(Command::Load));
    }
    EXPECT_EQ(m_session.model().result().winner, 2);

    // The reference file's full board holds no five: a Single Player game drawn.
    m_session.startLocalGame({QStringLiteral("Ann"), QStringLiteral("Bob")});
    m_heard.statuses.clear();
    loadFrom(referenceFile("full_board.kgm"));
    EXPECT_EQ(m_session.model().result().kind, game::GameResult::Kind::Draw);
    EXPECT_EQ(m_heard.statuses, std::vector{StatusKind::Draw});
    EXPECT_FALSE(m_session.commands().allows(Command::Load));
    EXPECT_EQ(m_session.options().gameStyle(), settings::GameStyle::SinglePlayer);
    EXPECT_EQ(m_heard.boardOpen.back(), true) << "no computer's turn on a drawn board";
}

TEST_F(SessionLoad, ProblemsOfTheFileAreTold)
{
    const QString missing = folder() + QStringLiteral("/no/such/folder/game.kgm");
    loadFrom(missing);
    EXPECT_EQ(m_prompt.texts, QStringList{game::GameModel::invalidFileText(missing)});
    EXPECT_EQ(m_heard.loaded, std::vector{LoadOutcome::Kind::Unreadable});
    EXPECT_FALSE(QFile::exists(missing));
    EXPECT_EQ(m_session.options().gameStyle(), settings::GameStyle::Mail) << "nothing read, nothing taken";

    // A file that opens but says nonsense: loaded, with what was wrong told.
    m_prompt.texts.clear();
    loadFrom(referenceFile("nonsense.kgm"));
    EXPECT_EQ(m_prompt.texts, QStringList{QStringLiteral("Error reading game status in Tag. (x)")});
    EXPECT_EQ(m_heard.loaded.back(), LoadOutcome::Kind::Loaded);
    EXPECT_EQ(m_session.options().gameStyle(), settings::GameStyle::Mail) << "style 9 is no game style";
    EXPECT_TRUE(m_heard.statuses.empty());
}

TEST_F(SessionLoad, AMailGamesFirstFileInvitesThePlayer)
{
    m_session.options().setOpponentAddress(QStringLiteral("zoe@example.org"));
    m_session.model().setUserName(QStringLiteral("Carl"));
    loadFrom(referenceFile("first_move.kgm"));
    EXPECT_EQ(m_heard.loaded, std::vector{LoadOutcome::Kind::Invitation});
    const Invitation expected{QStringLiteral("Zoë"), QStringLiteral("zoe@example.org"), QStringLiteral("Carl")};
    EXPECT_EQ(m_heard.invitations, std::vector{expected});
    EXPECT_EQ(m_heard.boardOpen, std::vector{false}) << "the board waits for the answer";
    EXPECT_TRUE(m_session.inputHeld()) << "the window waits for the answer too";
    EXPECT_TRUE(m_prompt.texts.isEmpty());
    EXPECT_TRUE(m_session.model().invitationPending());

    m_session.acceptInvitation({QStringLiteral("Carl"), QStringLiteral("zoe@example.org")});
    EXPECT_FALSE(m_session.model().invitationPending());
    EXPECT_FALSE(m_session.inputHeld());
    EXPECT_EQ(m_session.model().player2Name(), "Carl");
}

TEST_F(SessionLoad, TheComputerAnswersWhenTheLoadLeavesItToMove)
{
    // Blue to complete five: the computer's answer wins, and the load says so once it is back.
    game::GameFileContents computersTurn = localGame({40, 41, 42, 43, 60}, {50, 51, 52, 53});
    computersTurn.gameStyle = uint8_t(game::GameStyle::SinglePlayer);
    computersTurn.currentPlayer = 2;
    computersTurn.turnNumber = 5;
    int moves = 0;
    m_session.setComputerMove([&] {
        ++moves;
        EXPECT_EQ(m_heard.boardOpen.size(), 0u) << "called before the load is done";
        EXPECT_EQ(m_session.model().play(game::cellAt(54)).kind, game::MoveOutcome::Kind::Won);
        EXPECT_TRUE(m_heard.statuses.empty());
    });
    loadGame(computersTurn);
    EXPECT_EQ(moves, 1);
    EXPECT_EQ(m_heard.boardOpen, std::vector{false}) << "the board is the computer's";
    EXPECT_EQ(m_heard.statuses, std::vector{StatusKind::Won});
    EXPECT_FALSE(m_session.commands().allows(Command::Load));

    // The player's turn, or a game of two players: the computer is not asked.
    game::GameFileContents playersTurn = computersTurn;
    playersTurn.currentPlayer = 1;
    game::GameFileContents local = computersTurn;
    local.gameStyle = uint8_t(game::GameStyle::Local);
    for (const game::GameFileContents& file : {playersTurn, local}) {
        loadGame(file);
        EXPECT_EQ(m_heard.boardOpen.back(), true);
    }
    EXPECT_EQ(moves, 1);
}

TEST_F(SessionLoad, TheReplysMailGoesOnlyWithItsVeryFileAndOnlyWhenMailingIsAuto)
{
    const mail::Reply reply{7, "Kestrin' Game: 14:03:27", 1, {}};
    struct Case {
        const char* what;
        settings::SendMode mode;
        bool fileChanged;
        bool refused;  ///< the service refuses the delete
        bool deleted;
    };
    const Case cases[] = {
        {"the file written from the reply", settings::SendMode::Auto, false, false, true},
        {"the file changed since", settings::SendMode::Auto, true, false, false},
        {"mailing by hand", settings::SendMode::Manual, false, false, false},
        {"the delete refused", settings::SendMode::Auto, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_inbox.deleted.clear();
        m_inbox.busy = c.refused;
        m_prompt.texts.clear();
        m_session.options().setSendMode(c.mode);
        const QString path = folder() + QStringLiteral("/game.kgm");
        const game::GameFileContents written = localGame();
        m_session.setFetchedReply({reply, path, bytesOf(written)});
        loadGame(c.fileChanged ? localGame({44, 46}, {45}) : written);
        ASSERT_TRUE(mailSettled(m_session));
        EXPECT_EQ(m_inbox.deleted, c.deleted ? std::vector<uint32_t>{7} : std::vector<uint32_t>{});
        EXPECT_FALSE(m_session.hasFetchedReply()) << "taken whatever the load read";
        EXPECT_TRUE(m_prompt.texts.isEmpty()) << "a refused delete changes nothing, and says nothing";
        EXPECT_EQ(m_session.model().turnNumber(), 3) << "the board stays as loaded";
    }
    // A later load of the same file finds no reply to delete.
    m_inbox.busy = false;
    m_inbox.deleted.clear();
    m_session.options().setSendMode(settings::SendMode::Auto);
    m_session.load();
    ASSERT_TRUE(mailSettled(m_session));
    EXPECT_TRUE(m_inbox.deleted.empty());
}

}  // namespace
}  // namespace kestrin::session::testing
