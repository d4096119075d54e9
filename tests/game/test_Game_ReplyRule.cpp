// Which mail is the opponent's reply: the subject names the game after its 14th character.
#include "game/ReplyRule.h"

#include "game/GameFile.h"

#include <gtest/gtest.h>

namespace kestrin::game {
namespace {

TEST(ReplyRule, SubjectNamesTheGameFromItsFourteenthCharacterOn)
{
    struct Case {
        const char* subject;
        const char* startTime;
        bool names;
    };
    const Case cases[] = {
        {"Kestrin' Game: 14:03:27", "14:03:27", true},                     // a later move's subject
        {"New Kestrin' game from Ann, Game: 14:03:27", "14:03:27", true},  // the challenge
        {"1234567890123"
         "14:03:27",
         "14:03:27", true},  // starts at the 14th
        {"123456789012"
         "14:03:27",
         "14:03:27", false},                                       // starts at the 13th
        {"14:03:27 and then some more words", "14:03:27", false},  // only in the first 13
        {"14:03:27 Kestrin' Game: 14:03:27", "14:03:27", true},    // again further on
        {"Kestrin' Game: 14:03:28", "14:03:27", false},
        {"Kestrin'", "14:03:27", false},  // shorter than 14
        {"", "14:03:27", false},
        {"Kestrin' Game: ", "", false},                         // no game named
        {"Kestrin' Game: 14時03分27秒", "14時03分27秒", true},  // any locale's time
        {"Kestrin' Gäme: 14:03:27", "14:03:27", true},          // characters, not bytes
        {"\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600"
         "\U0001F600\U0001F600\U0001F600\U0001F60014:03:27",
         "14:03:27", true},  // 13 characters, 26 code units
    };
    for (const Case& c : cases)
        EXPECT_EQ(subjectNamesGame(QString::fromUtf8(c.subject), QString::fromUtf8(c.startTime)), c.names)
            << c.subject << " / " << c.startTime;
}

/// A file that is Bob's answer to `board` in every respect; the cases below break one thing.
GameFileContents answerTo(const GameFileContents& board, int cell, int bobsTurn)
{
    GameFileContents f = board;
    for (std::string& code : f.cells)
        if (code == "10")
            code = "1";
    f.cells[std::size_t(cell)] = "20";
    f.currentPlayer = 1;
    f.turnNumber = uint8_t(bobsTurn);
    return f;
}

TEST(ReplyRule, TheReplyContinuesTheGameOnTheBoardByOneStoneOfTheOpponent)
{
    // On the board: Ann (1) has mailed her second move; Bob (2) is to move.
    GameFileContents board;
    board.gameStartTime = "14:03:27";
    board.turnNumber = 2;
    board.currentPlayer = 2;
    board.player1Name = "Ann";
    board.player2Name = "Bob";
    board.cells[44] = "1";
    board.cells[45] = "2";
    board.cells[55] = "10";

    auto with = [&](auto change) {
        GameFileContents f = answerTo(board, 66, 3);
        change(f);
        return f;
    };
    struct Case {
        const char* what;
        GameFileContents received;
        bool continues;
    };
    const Case cases[] = {
        {"Bob's move", with([](GameFileContents&) {}), true},
        {"Bob's move, stone marked 22", with([](GameFileContents& f) { f.cells[66] = "22"; }), true},
        {"Bob's move with a message", with([](GameFileContents& f) { f.message = "your move"; }), true},
        {"the board itself, mailed twice", board, false},
        {"an older file of the game", with([](GameFileContents& f) {
             f.cells[55] = "";
             f.cells[66] = "";
         }),
         false},
        {"two stones more", with([](GameFileContents& f) { f.cells[67] = "2"; }), false},
        {"a stone of Ann's", with([](GameFileContents& f) { f.cells[66] = "10"; }), false},
        {"a stone taken away", with([](GameFileContents& f) { f.cells[44] = ""; }), false},
        {"a stone changed", with([](GameFileContents& f) { f.cells[44] = "2"; }), false},
        {"another game", with([](GameFileContents& f) { f.gameStartTime = "14:03:28"; }), false},
        {"no start time", with([](GameFileContents& f) { f.gameStartTime.clear(); }), false},
        {"not a game file at all", GameFileContents{}, false},
        // The stones are right, but loading the file would not go on with this game as it is.
        {"turn 1: an invitation", with([](GameFileContents& f) { f.turnNumber = 1; }), false},
        {"the turn of the board", with([](GameFileContents& f) { f.turnNumber = 2; }), false},
        {"a turn skipped", with([](GameFileContents& f) { f.turnNumber = 4; }), false},
        {"Bob still to move", with([](GameFileContents& f) { f.currentPlayer = 2; }), false},
        {"no one to move", with([](GameFileContents& f) { f.currentPlayer = 0; }), false},
        {"Local", with([](GameFileContents& f) { f.gameStyle = 1; }), false},
        {"Single Player", with([](GameFileContents& f) { f.gameStyle = 2; }), false},
        {"no game style", with([](GameFileContents& f) { f.gameStyle = 7; }), false},
        {"Ann renamed", with([](GameFileContents& f) { f.player1Name = "Eve"; }), false},
        {"Bob renamed", with([](GameFileContents& f) { f.player2Name = "Bobby"; }), false},
        {"won without a five", with([](GameFileContents& f) { f.gameStatus = "2"; }), false},
        {"won by Ann without a five", with([](GameFileContents& f) { f.gameStatus = "1"; }), false},
        {"a status that is no player", with([](GameFileContents& f) { f.gameStatus = "0"; }), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(continuesGame(board, c.received), c.continues) << c.what;
}

TEST(ReplyRule, WhoAnswersWhomAndTheEndsOfTheGame)
{
    // Ann's challenge: her first stone, turn 1, Bob to move; her file still names whoever she
    // played last.
    GameFileContents challenge;
    challenge.gameStartTime = "14:03:27";
    challenge.turnNumber = 1;
    challenge.currentPlayer = 2;
    challenge.player1Name = "Ann";
    challenge.player2Name = "Carl";
    challenge.cells[44] = "10";

    // Bob's board after his move at turn 6: Ann (1) to move; four of Ann's stones in a row.
    GameFileContents bobs;
    bobs.gameStartTime = "14:03:27";
    bobs.turnNumber = 7;
    bobs.currentPlayer = 1;
    bobs.player1Name = "Ann";
    bobs.player2Name = "Bob";
    for (int cell : {0, 1, 2, 3})
        bobs.cells[std::size_t(cell)] = "1";
    for (int cell : {50, 51, 52, 53, 60})
        bobs.cells[std::size_t(cell)] = "2";
    bobs.cells[61] = "20";
    // Ann's answers to it: the turn stays, as it counts up after player 2 only.
    auto annsAnswer = [&](int cell, const char* status) {
        GameFileContents f = bobs;
        f.cells[61] = "2";
        f.cells[std::size_t(cell)] = "10";
        f.currentPlayer = 2;
        f.gameStatus = status;
        return f;
    };

    // A board one stone short of full, no five anywhere (stripes two wide, shifted by row).
    GameFileContents full;
    full.gameStartTime = "14:03:27";
    full.turnNumber = 50;
    full.currentPlayer = 2;
    full.player1Name = "Ann";
    full.player2Name = "Bob";
    for (int cell = 0; cell < kCellCount; ++cell)
        full.cells[std::size_t(cell)] = (cell % 10 / 2 + cell / 10) % 2 ? "2" : "1";
    ASSERT_EQ(full.cells[99], "2") << "the last cell is Bob's to fill";
    full.cells[99].clear();
    const GameFileContents lastStone = answerTo(full, 99, 51);

    GameFileContents answered = answerTo(challenge, 45, 2);
    answered.player2Name = "Bob";
    GameFileContents nameless = answered;
    nameless.player2Name.clear();
    GameFileContents renamedInviter = answered;
    renamedInviter.player1Name = "Eve";
    // Ann's board after her second move, and Bob's answer to it under another name.
    GameFileContents annsSecond = answered;
    annsSecond.cells[45] = "2";
    annsSecond.cells[54] = "10";
    annsSecond.currentPlayer = 2;
    GameFileContents laterRenamed = answerTo(annsSecond, 46, 3);
    laterRenamed.player2Name = "Dan";
    GameFileContents drawWithStatus = lastStone;
    drawWithStatus.gameStatus = "0";

    struct Case {
        const char* what;
        GameFileContents onBoard;
        GameFileContents received;
        bool continues;
    };
    const Case cases[] = {
        {"the answer to the challenge brings Bob's name", challenge, answered, true},
        {"the answer to the challenge, no name given", challenge, nameless, true},
        {"the answer to the challenge renames Ann", challenge, renamedInviter, false},
        {"after the challenge, Bob's answer", annsSecond, answerTo(annsSecond, 46, 3), true},
        {"after the challenge Bob's name stays", annsSecond, laterRenamed, false},
        {"Ann answers Bob within the same turn", bobs, annsAnswer(22, ""), true},
        {"Ann's five, with her win", bobs, annsAnswer(4, "1"), true},
        {"Ann's five without the status", bobs, annsAnswer(4, ""), false},
        {"Ann's five, Bob named the winner", bobs, annsAnswer(4, "2"), false},
        {"Ann's answer on the next turn", bobs,
         [&] {
             GameFileContents f = annsAnswer(22, "");
             f.turnNumber = 8;
             return f;
         }(),
         false},
        {"the hundredth stone: a draw, no status", full, lastStone, true},
        {"the hundredth stone with a status", full, drawWithStatus, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(continuesGame(c.onBoard, c.received), c.continues) << c.what;
}

}  // namespace
}  // namespace kestrin::game
