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

TEST(ReplyRule, TheReplyContinuesTheGameOnTheBoardByOneStoneOfTheOpponent)
{
    // On the board: Ann (1) has mailed her second move; Bob (2) is to move.
    GameFileContents board;
    board.gameStartTime = "14:03:27";
    board.turnNumber = 2;
    board.currentPlayer = 2;
    board.cells[44] = "1";
    board.cells[45] = "2";
    board.cells[55] = "10";

    auto with = [&](auto change) {
        GameFileContents f = board;
        f.cells[55] = "1";
        change(f);
        return f;
    };
    struct Case {
        const char* what;
        GameFileContents received;
        bool continues;
    };
    const Case cases[] = {
        {"Bob's move", with([](GameFileContents& f) {
             f.cells[66] = "20";
             f.currentPlayer = 1;
             f.turnNumber = 3;
         }),
         true},
        {"Bob's move, stone marked 22", with([](GameFileContents& f) { f.cells[66] = "22"; }), true},
        {"the board itself, mailed twice", board, false},
        {"an older file of the game", with([](GameFileContents& f) { f.cells[55] = ""; }), false},
        {"two stones more", with([](GameFileContents& f) {
             f.cells[66] = "2";
             f.cells[67] = "20";
         }),
         false},
        {"a stone of Ann's", with([](GameFileContents& f) { f.cells[66] = "10"; }), false},
        {"a stone taken away", with([](GameFileContents& f) {
             f.cells[44] = "";
             f.cells[66] = "20";
         }),
         false},
        {"a stone changed", with([](GameFileContents& f) {
             f.cells[44] = "2";
             f.cells[66] = "20";
         }),
         false},
        {"another game", with([](GameFileContents& f) {
             f.cells[66] = "20";
             f.gameStartTime = "14:03:28";
         }),
         false},
        {"no start time", with([](GameFileContents& f) {
             f.cells[66] = "20";
             f.gameStartTime.clear();
         }),
         false},
        {"not a game file at all", GameFileContents{}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(continuesGame(board, c.received), c.continues) << c.what;
}

}  // namespace
}  // namespace kestrin::game
