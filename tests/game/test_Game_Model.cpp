// The game model: new games, moves, loads and saves, with no widgets.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

#include "game/GameFile.h"
#include "game/GameModel.h"
#include "CellAt.h"
#include "GameFiles.h"

using namespace kestrin::game;
using namespace kestrin::game::testing;

namespace {

using Kind = MoveOutcome::Kind;
using ResultKind = GameResult::Kind;

// Cells are numbered row by row, ten to a row, so 0 to 44 is a diagonal and 70 to 74 lies along
// one row. Start and end are compared in order, and the tests expect the lower cell first.
WinLine lineOf(int start, int end, int owner) { return {cellAt(start), cellAt(end), owner}; }

/// A temporary folder for game files, and a model.
struct Games {
    QString path(const QString& name) const { return dir.filePath(name); }

    /// Writes a game file as a save would and returns its path.
    QString write(const GameFileContents& contents, const QString& name = QStringLiteral("game.kgm"))
    {
        // Calls that keep the default name save over one another. A save leaves bytes it does not
        // write, so a start time from an earlier first move would stay in record 106 of that file.
        const QString at = path(name);
        int stones = 0;
        // EXPECT is used since ASSERT cannot stand in a function that returns a value.
        EXPECT_TRUE(saveGameFile(at, contents, stones));
        return at;
    }

    // The result is dereferenced unchecked, so the path must be one that can be opened. A mistyped
    // name in an existing folder does not fail here: the file is created and reads as empty
    // contents.
    GameFileContents read(const QString& at) const { return *loadGameFile(at); }

    // Deletes the folder and every file in it when the object goes away, so paths from path() and
    // write() must not be used after that.
    QTemporaryDir dir;
    GameModel model;
};

// Games is kept apart from the fixture so that a test can also make a fresh folder and model for
// each of its rows.
class Model : public ::testing::Test, public Games {
protected:
    // A fatal failure in SetUp keeps the test body from running without a folder.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
};

/// A running Local game: red at 44 and 54, blue at 45 (the last move), red to move.
GameFileContents localGame()
{
    // The base that most tests edit. Turn 2 matters twice: a save at this turn writes no start
    // time, and a five does not count before turn 5, so tests that want a win must raise the turn
    // as well.
    GameFileContents f;
    f.turnNumber = 2;
    f.currentPlayer = 1;
    f.cells[44] = "1";
    f.cells[54] = "1";
    f.cells[45] = "20";
    f.player1Name = "Ann";
    f.player2Name = "Bob";
    f.message = "Your move";
    f.gameStyle = 1;
    return f;
}

/// Every cell filled in pairs that never make five: a drawn board.
void fillDrawn(GameFileContents& f)
{
    // The owner follows (row + column / 2) % 2. Row 0 reads 1 1 2 2 1 1 2 2 1 1 and row 1 is its
    // opposite, so columns alternate and the main diagonal runs 1 2 2 1 1 2; no run is longer than
    // two. Every cell is overwritten with a plain code, so a last-move mark set earlier is gone.
    for (int i = 0; i < kCellCount; ++i)
        f.cells[std::size_t(i)] = (i / 10 + (i % 10) / 2) % 2 == 0 ? "1" : "2";
}

}  // namespace

// Starting a new game must wipe everything the previous one left, announce the board exactly once,
// and give player 1 the move in each style.
TEST_F(Model, NewGameOpensAnEmptyBoardForPlayerOne)
{
    struct Case {
        GameStyle style;
        const char* player1;
        const char* player2;
        const char* startTime;
    };
    const Case cases[] = {
        {GameStyle::SinglePlayer, "You", "The Computer", ""},
        {GameStyle::Local, "James", "Ann", ""},
        {GameStyle::Mail, "Zoë", "", "14:03:27"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.player1);
        // Loading a running game first gives newGame stones, a last move, names and a turn to
        // clear; on an untouched model most of the checks would prove little.
        ASSERT_EQ(model.load(write(localGame())).kind, LoadOutcome::Kind::Loaded);
        int boards = 0;
        QObject::connect(&model, &GameModel::boardChanged, [&boards] { ++boards; });
        model.newGame(c.style, c.player1, c.player2, c.startTime);
        EXPECT_EQ(boards, 1);
        EXPECT_EQ(model.board(), Board{});
        EXPECT_EQ(model.lastMove(), std::nullopt);
        EXPECT_EQ(model.turnNumber(), 1);
        EXPECT_EQ(model.currentPlayer(), 1);
        EXPECT_EQ(model.style(), c.style);
        EXPECT_EQ(model.player1Name(), c.player1);
        EXPECT_EQ(model.player2Name(), c.player2);
        EXPECT_EQ(model.startTime(), c.startTime);
        EXPECT_EQ(model.result(), GameResult{});
        EXPECT_TRUE(model.takesMove());
        // Holds in Single Player too, since the computer plays as player 2 and player 1 opens.
        EXPECT_FALSE(model.computerToMove());
        // The handler refers to the counter of this pass, which is about to go out of scope. Left
        // connected, it would be called by the next pass's load and write to a variable that no
        // longer exists.
        model.disconnect();
    }
}

// Red moves first; player 1's move keeps the turn number, player 2's raises it; the move just
// made is the last move, and the save marks it "10"/"20" with every older stone plain.
TEST_F(Model, MovesAlternateAndTheSaveMarksTheNewestStone)
{
    model.newGame(GameStyle::Local, "Ann", "Bob", "");
    struct Step {
        int cell;
        Stone placed;
        int turnAfter;
        int playerAfter;
    };
    // From turn 1 with player 1 to move, cell 44 leaves turn 1 and passes to player 2, cell 45
    // raises the turn to 2 and passes back, and cell 54 leaves turn 2 with player 2 to move.
    const Step steps[] = {{44, Stone::Red, 1, 2}, {45, Stone::Blue, 2, 1}, {54, Stone::Red, 2, 2}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.cell);
        // A default MoveOutcome is a plain accepted move: not refused, no win, no draw.
        EXPECT_EQ(model.play(cellAt(s.cell)), MoveOutcome{});
        EXPECT_EQ(model.stone(cellAt(s.cell)), s.placed);
        EXPECT_EQ(model.lastMove(), cellAt(s.cell));
        EXPECT_EQ(model.turnNumber(), s.turnAfter);
        EXPECT_EQ(model.currentPlayer(), s.playerAfter);
        // In a Local game both players share the board, so it takes a move after each one. A Mail
        // game refuses the next move until the other player has answered.
        EXPECT_TRUE(model.takesMove());
    }
    ASSERT_TRUE(model.save(path("local.kgm")));
    const GameFileContents f = read(path("local.kgm"));
    EXPECT_EQ(f.cells[44], "1");
    EXPECT_EQ(f.cells[45], "2");
    EXPECT_EQ(f.cells[54], "10");
    EXPECT_EQ(f.turnNumber, 2);
    // The file stores who moves next, not who has just moved.
    EXPECT_EQ(f.currentPlayer, 2);
    EXPECT_EQ(f.gameStatus, "");
    EXPECT_EQ(f.gameStyle, 1);
}

// A refused move must name the right reason, leave board, turn and player as they were, and send
// no signal, because listeners would otherwise react to a change that did not happen.
TEST_F(Model, RefusedMovesChangeNothing)
{
    // The setup step receives the whole Games object, since most rows write a file and load it
    // before they play.
    struct Case {
        const char* name;
        std::function<void(Games&)> setUp;
        int cell;
        MoveRefusal expected;
    };
    // The rows also fix which reason wins when two apply. In the drawn game cell 0 is taken as
    // well, yet the answer is NotYourTurn, so the turn is checked before the cell. A won game
    // answers GameOver, a drawn one does not.
    const Case cases[] = {
        {"no game yet", [](Games&) {}, 10, MoveRefusal::NotYourTurn},
        {"a taken cell", [](Games& t) { t.model.load(t.write(localGame())); }, 44, MoveRefusal::CellTaken},
        {"the last move's cell", [](Games& t) { t.model.load(t.write(localGame())); }, 45, MoveRefusal::CellTaken},
        {"after a Mail move",
         [](Games& t) {
             t.model.newGame(GameStyle::Mail, "Zoë", "", "14:03:27");
             t.model.play(cellAt(44));
         },
         55, MoveRefusal::NotYourTurn},
        {"a won game",
         [](Games& t) {
             GameFileContents f = localGame();
             // Five blue stones alone would not do: below turn 5 the loaded game would still be
             // running and cell 50 would be accepted.
             f.turnNumber = 5;
             for (int i : {0, 1, 2, 3, 4})
                 f.cells[std::size_t(i)] = "2";
             t.model.load(t.write(f));
         },
         50, MoveRefusal::GameOver},
        {"a drawn game",
         [](Games& t) {
             GameFileContents f = localGame();
             fillDrawn(f);
             // The pattern has a red stone at cell 0 and player 1 is to move, so playing there
             // restores the pattern and fills the board without making a five.
             f.cells[0] = "";
             t.model.load(t.write(f));
             t.model.play(cellAt(0));
         },
         0, MoveRefusal::NotYourTurn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder and model for each row; the first row depends on a model that has not
        // started a game.
        Games t;
        ASSERT_TRUE(t.dir.isValid());
        c.setUp(t);
        const Board before = t.model.board();
        const int turn = t.model.turnNumber();
        const int player = t.model.currentPlayer();
        int changes = 0;
        // Connected after the setup step, so that signals from loading and earlier moves are not
        // counted.
        QObject::connect(&t.model, &GameModel::changed, [&changes] { ++changes; });
        QObject::connect(&t.model, &GameModel::boardChanged, [&changes] { ++changes; });
        const MoveOutcome out = t.model.play(cellAt(c.cell));
        EXPECT_EQ(out.kind, Kind::Refused);
        EXPECT_EQ(out.refusal, c.expected);
        EXPECT_EQ(t.model.board(), before);
        EXPECT_EQ(t.model.turnNumber(), turn);
        EXPECT_EQ(t.model.currentPlayer(), player);
        EXPECT_EQ(changes, 0);
    }
}

// The winning move ends the game with its line; the save carries the winner as the status,
// and the file loads back as the same win.
TEST_F(Model, AWinningMoveEndsTheGame)
{
    // Blue holds 11, 22, 33 and 44, where it replaces the red stone of the base game, and needs
    // cell 0 to complete the diagonal. Turn 5 is the first at which a five counts.
    GameFileContents f = localGame();
    f.turnNumber = 5;
    f.currentPlayer = 2;
    for (int i : {11, 22, 33, 44})
        f.cells[std::size_t(i)] = "2";
    model.load(write(f));
    const MoveOutcome out = model.play(cellAt(0));
    EXPECT_EQ(out.kind, Kind::Won);
    // The line runs from its lowest cell to its highest, whichever stone was placed last.
    EXPECT_EQ(out.line, lineOf(0, 44, 2));
    EXPECT_EQ(model.result(), (GameResult{ResultKind::Won, 2, lineOf(0, 44, 2)}));
    EXPECT_FALSE(model.takesMove());
    EXPECT_EQ(model.boardRefusal(), MoveRefusal::GameOver);
    // The winning move still counts as a move: player 2's stone raises the turn from 5 to 6 and
    // player 1 becomes the current player. The winner must therefore be taken from the result, not
    // from currentPlayer().
    EXPECT_EQ(model.turnNumber(), 6);
    EXPECT_EQ(model.currentPlayer(), 1);

    ASSERT_TRUE(model.save(path("won.kgm")));
    EXPECT_EQ(read(path("won.kgm")).gameStatus, "2");
    // A second model knows just what the file tells it, so an equal result proves that winner and
    // line can be rebuilt from the saved file.
    GameModel reloaded;
    EXPECT_TRUE(reloaded.load(path("won.kgm")).problems.isEmpty());
    EXPECT_EQ(reloaded.result(), model.result());
}

// The turn counter is one byte in the file: it stops at 255, so a game that long still finds
// its five (a counter wrapped to 0 reads as a game too young to have one).
TEST_F(Model, TheTurnCounterStopsAt255)
{
    // Four blue stones at 60 to 63 wait for cell 64, and player 2 is to move at the highest turn
    // the file can hold.
    GameFileContents f = localGame();
    f.turnNumber = 255;
    f.currentPlayer = 2;
    for (int i : {60, 61, 62, 63})
        f.cells[std::size_t(i)] = "2";
    model.load(write(f));
    // Player 2's move would raise the turn to 256; it stays at 255. Player 1 then plays cell 91,
    // which brings the move back to player 2 for the five.
    EXPECT_EQ(model.play(cellAt(90)), MoveOutcome{});
    EXPECT_EQ(model.turnNumber(), 255);
    EXPECT_EQ(model.play(cellAt(91)), MoveOutcome{});
    EXPECT_EQ(model.play(cellAt(64)).kind, Kind::Won);
    EXPECT_EQ(model.turnNumber(), 255);

    ASSERT_TRUE(model.save(path("long.kgm")));
    EXPECT_EQ(read(path("long.kgm")).turnNumber, 255);
    GameModel reloaded;
    reloaded.load(path("long.kgm"));
    EXPECT_EQ(reloaded.result().kind, ResultKind::Won);
    EXPECT_EQ(reloaded.result().line, lineOf(60, 64, 2));
}

// In the pattern cell 99 is blue, as (9 + 9 / 2) % 2 = 1, so with player 2 to move the last stone
// completes a board that has no five.
TEST_F(Model, TheHundredthStoneWithoutAFiveIsADraw)
{
    GameFileContents f = localGame();
    fillDrawn(f);
    f.cells[99] = "";
    // Well past turn 5, so the search for a five does take place and the draw is not due to a game
    // too young to be won.
    f.turnNumber = 50;
    f.currentPlayer = 2;
    model.load(write(f));
    ASSERT_TRUE(model.takesMove());
    EXPECT_EQ(model.play(cellAt(99)).kind, Kind::Draw);
    EXPECT_EQ(model.result().kind, ResultKind::Draw);
    EXPECT_EQ(model.stoneCount(), 100);
    // After a draw the board refuses with NotYourTurn, after a win with GameOver; callers that
    // tell the two apart by the refusal depend on this.
    EXPECT_EQ(model.boardRefusal(), MoveRefusal::NotYourTurn);
}

// What a load makes of a file, case by case: stones and the last move, the result, the
// problems reported, and whether the board or the computer moves next.
TEST_F(Model, LoadsEveryKindOfFile)
{
    // The defaults describe a running game that takes a move, so a row lists values up to the last
    // one that differs. Stones of -1 means the count is not checked.
    struct Expected {
        ResultKind result = ResultKind::Running;
        std::optional<WinLine> line;
        QStringList problems;
        bool takesMove = true;
        bool computerToMove = false;
        int stones = -1;
    };
    struct Case {
        const char* name;
        std::function<void(GameFileContents&)> edit;
        Expected expected;
    };
    // Puts five stones of one code in row 7, clear of the base game's stones, and sets turn 9 so
    // that they count. An edit that needs another turn must set it after this call.
    auto five = [](GameFileContents& f, const char* code) {
        for (int i : {70, 71, 72, 73, 74})
            f.cells[std::size_t(i)] = code;
        f.turnNumber = 9;
    };
    // The stones outrank the status. Where there is a five, the line and its owner come from the
    // board even if the status names the other player or cannot be read; a bad status is still
    // reported. Without a five, a valid status is enough for a win, though with no line to show.
    const Case cases[] = {
        {"a running game", [](GameFileContents&) {}, {ResultKind::Running, std::nullopt, {}, true, false, 3}},
        {"status 1 with the five",
         [&](GameFileContents& f) {
             five(f, "1");
             f.gameStatus = "1";
         },
         {ResultKind::Won, lineOf(70, 74, 1), {}, false}},
        {"status 2 names the other player",
         [&](GameFileContents& f) {
             five(f, "1");
             f.gameStatus = "2";
         },
         {ResultKind::Won, lineOf(70, 74, 1), {}, false}},
        {"status 1.0 reads as 1",
         [&](GameFileContents& f) {
             // The status is read as a number from its start: the leading space and the trailing
             // "x" are ignored, and nothing is reported. An "x" alone holds no number and is
             // reported.
             five(f, "2");
             f.gameStatus = " 1.0x";
         },
         {ResultKind::Won, lineOf(70, 74, 2), {}, false}},
        {"a bad status is reported and cleared",
         [](GameFileContents& f) { f.gameStatus = "x"; },
         {ResultKind::Running, std::nullopt, {QStringLiteral("Error reading game status in Tag. (x)")}}},
        {"status 3 is reported",
         [](GameFileContents& f) { f.gameStatus = "3"; },
         {ResultKind::Running, std::nullopt, {QStringLiteral("Error reading game status in Tag. (3)")}}},
        {"a bad status and a five: reported, and won",
         [&](GameFileContents& f) {
             five(f, "2");
             f.gameStatus = "x";
         },
         {ResultKind::Won, lineOf(70, 74, 2), {QStringLiteral("Error reading game status in Tag. (x)")}, false}},
        {"an empty status and a five still win",
         [&](GameFileContents& f) { five(f, "2"); },
         {ResultKind::Won, lineOf(70, 74, 2), {}, false}},
        {"a five before turn 5 is no win",
         [&](GameFileContents& f) {
             five(f, "2");
             // Must follow the call that sets turn 9. The five stones stay on the board, 3 + 5 = 8
             // in all, but the game goes on.
             f.turnNumber = 4;
         },
         {ResultKind::Running, std::nullopt, {}, true, false, 8}},
        {"a full board",
         [](GameFileContents& f) { fillDrawn(f); },
         {ResultKind::Draw, std::nullopt, {}, false, false, 100}},
        {"a full board with a five wins over the draw",
         [&](GameFileContents& f) {
             // The order matters: the five is laid over the full pattern, otherwise the pattern
             // would overwrite it.
             fillDrawn(f);
             five(f, "1");
         },
         {ResultKind::Won, lineOf(70, 74, 1), {}, false, false, 100}},
        {"11 and 22 are stones and fill the board",
         [](GameFileContents& f) {
             fillDrawn(f);
             // Cells 0 and 2 are red and blue in the pattern, so "11" and "22" keep the same
             // owners and the board is still full and drawn.
             f.cells[0] = "11";
             f.cells[2] = "22";
         },
         {ResultKind::Draw, std::nullopt, {}, false, false, 100}},
        {"other codes are empty cells",
         [](GameFileContents& f) {
             fillDrawn(f);
             // Three cells lose their stones to codes that mean nothing, which leaves 97, so the
             // game is not yet a draw.
             f.cells[0] = "12";
             f.cells[1] = "x";
             f.cells[2] = " 1";
         },
         {ResultKind::Running, std::nullopt, {}, true, false, 97}},
        {"Single Player, the computer to move",
         [](GameFileContents& f) {
             // With the computer to move, takesMove is true as well. It says that the game accepts
             // a move, not that a human should make it, so computerToMove has to be asked too.
             f.gameStyle = 2;
             f.currentPlayer = 2;
         },
         {ResultKind::Running, std::nullopt, {}, true, true, 3}},
        {"Single Player, the human to move",
         [](GameFileContents& f) { f.gameStyle = 2; },
         {ResultKind::Running, std::nullopt, {}, true, false, 3}},
        {"Single Player, won, the computer not to move",
         [&](GameFileContents& f) {
             f.gameStyle = 2;
             // It would be the computer's turn, but the win comes first and the computer must not
             // move.
             f.currentPlayer = 2;
             five(f, "1");
         },
         {ResultKind::Won, lineOf(70, 74, 1), {}, false, false}},
        {"Single Player, won by status alone",
         [](GameFileContents& f) {
             f.gameStyle = 2;
             f.currentPlayer = 2;
             // No five and turn 2: the status alone ends the game, and the line stays empty.
             f.gameStatus = "1";
         },
         {ResultKind::Won, std::nullopt, {}, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameFileContents f = localGame();
        c.edit(f);
        // A fresh model for each row, so that no result or stone of the previous row can hide a
        // mistake.
        GameModel m;
        const LoadOutcome out = m.load(write(f));
        EXPECT_EQ(out.kind, LoadOutcome::Kind::Loaded);
        EXPECT_EQ(out.problems, c.expected.problems);
        EXPECT_EQ(m.result().kind, c.expected.result);
        EXPECT_EQ(m.result().line, c.expected.line);
        EXPECT_EQ(m.takesMove(), c.expected.takesMove);
        EXPECT_EQ(m.computerToMove(), c.expected.computerToMove);
        if (c.expected.stones >= 0) {
            EXPECT_EQ(m.stoneCount(), c.expected.stones);
        }
        // An invitation belongs to the first file of a Mail game, and every row here is Local or
        // Single Player.
        EXPECT_FALSE(m.invitationPending());
    }
}

TEST_F(Model, LoadReadsTheGameAndShowsTheLastMove)
{
    // Set before the load so that the check further down can tell "left alone" from "read as
    // empty": the file is at turn 2 and brings no start time.
    model.setStartTime(QStringLiteral("09:00:00"));
    EXPECT_EQ(model.load(write(localGame())).kind, LoadOutcome::Kind::Loaded);
    EXPECT_EQ(model.stone(cellAt(44)), Stone::Red);
    EXPECT_EQ(model.stone(cellAt(54)), Stone::Red);
    EXPECT_EQ(model.stone(cellAt(45)), Stone::Blue);
    EXPECT_EQ(model.stone(cellAt(46)), Stone::Empty);
    EXPECT_EQ(model.lastMove(), cellAt(45));
    EXPECT_EQ(model.turnNumber(), 2);
    EXPECT_EQ(model.currentPlayer(), 1);
    EXPECT_EQ(model.player1Name(), QStringLiteral("Ann"));
    EXPECT_EQ(model.player2Name(), QStringLiteral("Bob"));
    EXPECT_EQ(model.style(), GameStyle::Local);
    EXPECT_EQ(model.receivedMessage(), QStringLiteral("Your move"));
    // The start time is read at turn 1 only.
    EXPECT_EQ(model.startTime(), QStringLiteral("09:00:00"));

    // The sender is the player who made the last move.
    EXPECT_EQ(model.sender(), QStringLiteral("Bob"));
    GameFileContents f = localGame();
    // With player 2 to move, the last move was player 1's, so the sender changes to Ann.
    f.currentPlayer = 2;
    model.load(write(f));
    EXPECT_EQ(model.sender(), QStringLiteral("Ann"));

    // Saved again without a move, the loaded last move is a plain stone.
    ASSERT_TRUE(model.save(path("again.kgm")));
    // After a load lastMove() still names the cell for display, but a save marks just a move made
    // since then, so "20" in the file goes back as "2".
    EXPECT_EQ(read(path("again.kgm")).cells[45], "2");
}

// A Mail game's first file invites the player who receives it; the answer completes or
// drops the game.
TEST_F(Model, AMailGamesFirstFileIsAnInvitation)
{
    // Turn 1, player 2 to move and Mail style: the contents that make load() answer with an
    // invitation instead of a plain game.
    const GameFileContents first = firstMove();
    for (bool accept : {true, false}) {
        SCOPED_TRACE(accept ? "accepted" : "declined");
        GameModel m;
        // The name the receiver had before. Accepting under another name replaces it, and
        // declining must leave it alone.
        m.setUserName(QStringLiteral("Bob"));
        const LoadOutcome out = m.load(write(first));
        EXPECT_EQ(out.kind, LoadOutcome::Kind::Invitation);
        EXPECT_TRUE(m.invitationPending());
        EXPECT_FALSE(m.computerToMove());
        EXPECT_EQ(m.startTime(), QStringLiteral("14:03:27"));
        EXPECT_EQ(m.player1Name(), QStringLiteral("Zoë"));
        EXPECT_EQ(m.stone(cellAt(44)), Stone::Red);
        if (accept) {
            // The name given here becomes both player 2's name and the user's own, which is why
            // both are checked.
            m.acceptInvitation(QStringLiteral("Carl"));
            EXPECT_EQ(m.player2Name(), QStringLiteral("Carl"));
            EXPECT_EQ(m.userName(), QStringLiteral("Carl"));
            EXPECT_EQ(m.currentPlayer(), 2);
            EXPECT_TRUE(m.takesMove());
            EXPECT_EQ(m.play(cellAt(45)), MoveOutcome{});
            ASSERT_TRUE(m.save(path("reply.kgm")));
            const GameFileContents reply = read(path("reply.kgm"));
            // Player 2's answer raises the turn from 1 to 2. The mark moves with it: cell 45 is
            // written as "20" and the challenger's stone at 44 drops from "10" to "1".
            EXPECT_EQ(reply.turnNumber, 2);
            EXPECT_EQ(reply.player2Name, "Carl");
            EXPECT_EQ(reply.cells[45], "20");
            EXPECT_EQ(reply.cells[44], "1");
        } else {
            m.declineInvitation();
            // Declining also clears the stone that the load had put on the board.
            EXPECT_EQ(m.board(), Board{});
            EXPECT_EQ(m.userName(), QStringLiteral("Bob"));
        }
        EXPECT_FALSE(m.invitationPending());
    }

    // A game won before does not carry its result into the invitation.
    GameFileContents won = localGame();
    won.turnNumber = 6;
    for (int i : {0, 1, 2, 3, 4})
        won.cells[std::size_t(i)] = "1";
    model.load(write(won, QStringLiteral("won.kgm")));
    // Without a real win to forget, the check after the next load would pass for the wrong reason.
    ASSERT_EQ(model.result().kind, ResultKind::Won);
    model.load(write(first));
    EXPECT_EQ(model.result(), GameResult{});
    model.acceptInvitation(QStringLiteral("Bob"));
    model.play(cellAt(45));
    ASSERT_TRUE(model.save(path("reply.kgm")));
    // A result left over from the won game would be saved as a status, and the other player's
    // program would take the new game as finished.
    EXPECT_EQ(read(path("reply.kgm")).gameStatus, "");
}

TEST_F(Model, UnusablePathsAndMissingFiles)
{
    // Gives the failed load something to act on: it must clear the board but leave the names as
    // they were.
    model.load(write(localGame()));
    const QString folder = dir.path();
    const LoadOutcome out = model.load(folder);
    EXPECT_EQ(out.kind, LoadOutcome::Kind::Unreadable);
    // The whole text is compared, with the path put in front, so any change to the wording has to
    // be made here too.
    EXPECT_EQ(out.problems, QStringList{folder + QStringLiteral(" is not a valid file. Enter the path to the "
                                                                "current game including file name and extention.")});
    EXPECT_EQ(model.board(), Board{});
    EXPECT_EQ(model.player1Name(), QStringLiteral("Ann"));
    EXPECT_FALSE(model.save(folder));
    EXPECT_FALSE(model.save(path("no/such/folder.kgm")));

    // A missing file is created empty and reads as turn 0 of a Mail game, nobody's turn named.
    const QString fresh = path("fresh.kgm");
    // Counts as loaded, not unreadable, and no invitation follows: a turn of 0 is not the first
    // move of a Mail game. The style is Mail because a missing style reads as 0.
    EXPECT_EQ(model.load(fresh).kind, LoadOutcome::Kind::Loaded);
    EXPECT_TRUE(QFile::exists(fresh));
    EXPECT_EQ(model.turnNumber(), 0);
    EXPECT_EQ(model.currentPlayer(), 0);
    EXPECT_EQ(model.style(), GameStyle::Mail);
    EXPECT_EQ(model.player2Name(), QString());
    EXPECT_TRUE(model.takesMove());
    // Player 0 places blue, as the game always has.
    model.play(cellAt(0));
    EXPECT_EQ(model.stone(cellAt(0)), Stone::Blue);
}

// Games played through the model save exactly the reference files.
TEST_F(Model, SavesTheReferenceFilesByteForByte)
{
    // Player 1's first move of a Mail game, to a fresh path.
    model.newGame(GameStyle::Mail, QStringLiteral("Zoë"), QStringLiteral("Bob"), QStringLiteral("14:03:27"));
    model.setOutgoingMessage(QStringLiteral("Good luck!"));
    model.play(cellAt(44));
    ASSERT_TRUE(model.save(path("first_move.kgm")));
    EXPECT_EQ(readBytes(path("first_move.kgm").toStdString()), readBytes(dataPath("first_move.kgm")));

    // Turn 3 of a Local game, saved over other bytes: no record 106, old bytes kept.
    GameFileContents before = laterMove();
    // Sets the game back by one move: cell 55 is empty and player 2 is to move at turn 2. Playing
    // there raises the turn to 3 and takes the mark over from cell 45.
    before.turnNumber = 2;
    before.currentPlayer = 2;
    before.cells[55] = "";
    before.cells[45] = "20";
    model.load(write(before, QStringLiteral("before.kgm")));
    model.setOutgoingMessage(QString::fromStdString(laterMove().message));
    model.play(cellAt(55));
    QFile old(path("over_old_bytes.kgm"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // The file is longer than the 13697 bytes a save covers, so the comparison also shows that the
    // tail is not cut off.
    old.write(QByteArray(13900, char(0xA5)));
    // Closed before saving, since bytes still held in this object's buffer could otherwise reach
    // the file after the model's own.
    old.close();
    ASSERT_TRUE(model.save(old.fileName()));
    EXPECT_EQ(readBytes(old.fileName().toStdString()), readBytes(dataPath("over_old_bytes.kgm")));

    // The last cell of a Single Player game; texts too long for their records are cut.
    GameFileContents full = fullBoard();
    // The position just before the last stone. Writing this file already cuts the long names, and
    // cutting them again on the final save changes nothing.
    full.turnNumber = 50;
    full.currentPlayer = 2;
    full.cells[99] = "";
    model.load(write(full, QStringLiteral("nearly_full.kgm")));
    // Given at full length, so that the cut is made by the model's own save and not by the file
    // loaded before it.
    model.setOutgoingMessage(QString::fromStdString(fullBoard().message));
    EXPECT_EQ(model.play(cellAt(99)).kind, Kind::Draw);
    ASSERT_TRUE(model.save(path("full_board.kgm")));
    EXPECT_EQ(readBytes(path("full_board.kgm").toStdString()), readBytes(dataPath("full_board.kgm")));
}
