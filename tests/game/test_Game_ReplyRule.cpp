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
        {"Kestrin' Game: 14:03:27", "14:03:27", true},                       // a later move's subject
        {"New Kestrin' game from Ann, Game: 14:03:27", "14:03:27", true},    // the challenge
        {"1234567890123" "14:03:27", "14:03:27", true},                      // starts at the 14th
        {"123456789012" "14:03:27", "14:03:27", false},                      // starts at the 13th
        {"14:03:27 and then some more words", "14:03:27", false},           // only in the first 13
        {"14:03:27 Kestrin' Game: 14:03:27", "14:03:27", true},             // again further on
        {"Kestrin' Game: 14:03:28", "14:03:27", false},
        {"Kestrin'", "14:03:27", false},                                     // shorter than 14
        {"", "14:03:27", false},
        {"Kestrin' Game: ", "", false},                                      // no game named
        {"Kestrin' Game: 14時03分27秒", "14時03分27秒", true},                // any locale's time
        {"Kestrin' Gäme: 14:03:27", "14:03:27", true},                       // characters, not bytes
        {"\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600"
         "\U0001F600\U0001F600\U0001F600\U0001F60014:03:27",
         "14:03:27", true},                                                   // 13 characters, 26 code units
    };
    for (const Case& c : cases)
        EXPECT_EQ(subjectNamesGame(QString::fromUtf8(c.subject), QString::fromUtf8(c.startTime)), c.names)
            << c.subject << " / " << c.startTime;
}

// The reply continues the board: same game, every stone in place, one more of the opponent's.
TEST(ReplyRule, ReceivedFileContinuesTheGameOnTheBoard)
{
    const auto fileWith = [](const std::string& startTime, std::initializer_list<std::pair<int, const char*>> stones) {
        GameFileContents f;
        f.gameStartTime = startTime;
        for (const auto& [cell, code] : stones)
            f.cells[static_cast<size_t>(cell)] = code;
        return f;
    };
    // Player 1 mailed a move on cell 5: the board holds it, player 2's stone at 40 before it.
    const GameFileContents onBoard = fileWith("14:03:27", {{40, "2"}, {5, "10"}});
    struct Case {
        const char* what;
        GameFileContents received;
        int localPlayer;
        bool continues;
    };
    const Case cases[] = {
        {"one stone more, the opponent's", fileWith("14:03:27", {{40, "2"}, {5, "1"}, {6, "20"}}), 1, true},
        {"player 2 waiting for player 1", fileWith("14:03:27", {{40, "2"}, {5, "1"}, {6, "10"}}), 2, true},
        {"one more of our own", fileWith("14:03:27", {{40, "2"}, {5, "1"}, {6, "10"}}), 1, false},
        {"the board as it is (move mailed twice)", fileWith("14:03:27", {{40, "2"}, {5, "10"}}), 1, false},
        {"an older file (the challenge)", fileWith("14:03:27", {{40, "20"}}), 1, false},
        {"two stones more", fileWith("14:03:27", {{40, "2"}, {5, "1"}, {6, "2"}, {7, "20"}}), 1, false},
        {"a stone moved", fileWith("14:03:27", {{41, "2"}, {5, "1"}, {6, "20"}}), 1, false},
        {"another game", fileWith("14:03:28", {{40, "2"}, {5, "1"}, {6, "20"}}), 1, false},
        {"an unreadable file (all empty)", GameFileContents{}, 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(continuesGame(onBoard, c.received, c.localPlayer), c.continues) << c.what;
    EXPECT_FALSE(continuesGame(GameFileContents{}, GameFileContents{}, 1)) << "no game on the board";
}

}  // namespace
}  // namespace kestrin::game
