// Which mail is the opponent's reply: the subject names the game after its 14th character.
#include "game/ReplyRule.h"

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

}  // namespace
}  // namespace kestrin::game
