/*
 * Pins the exact wording of the lines that tell the player whose turn it is, how the game stands
 * and whose move is awaited, and the form of a folder path. The tests pass plain values and
 * compare the result with literal text, so a changed capital, space or full stop fails here. They
 * share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "game/Paths.h"
#include "game/TurnText.h"

using namespace kestrin::game;

TEST(Texts, TurnLabelFollowsTheNamesEnding)
{
    struct Case {
        const char* name;
        bool allowYou;
        const char* label;
        const char* address;
    };
    // Names ending in s or S get only an apostrophe, the others an s before it, so an empty name
    // gives "s'". "your" needs both allowYou and the exact spelling "You"; the address caption
    // takes no such flag and treats "You" like other names.
    const Case cases[] = {
        {"James", false, "It is James' turn", "James' E-Mail address:"},
        {"JAMES", true, "It is JAMES' turn", "JAMES' E-Mail address:"},
        {"Bob", true, "It is Bobs' turn", "Bobs' E-Mail address:"},
        {"You", true, "It is your turn", "Yous' E-Mail address:"},
        {"You", false, "It is Yous' turn", "Yous' E-Mail address:"},
        {"you", true, "It is yous' turn", "yous' E-Mail address:"},
        {"", true, "It is s' turn", "s' E-Mail address:"},
        {"Zoë", false, "It is Zoës' turn", "Zoës' E-Mail address:"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(turnLabelText(c.name, c.allowYou), c.label) << c.name;
        EXPECT_EQ(addressCaption(c.name), c.address) << c.name;
    }
}

TEST(Texts, StatusLineSaysHowTheGameStands)
{
    struct Case {
        StatusKind kind;
        const char* winner;
        const char* text;
    };
    // The winner matters only for Won: Rule and Draw give their fixed line even with "Ann" passed
    // in. Only the exact "You" takes "have"; "you" takes "has".
    const Case cases[] = {
        {StatusKind::Rule, "", "The first player to get 5 in a row wins."},
        {StatusKind::Rule, "Ann", "The first player to get 5 in a row wins."},
        {StatusKind::Won, "You", "You have won! Press 'New' to play again."},
        {StatusKind::Won, "Ann", "Ann has won! Press 'New' to play again."},
        {StatusKind::Won, "you", "you has won! Press 'New' to play again."},
        {StatusKind::Won, "The Computer", "The Computer has won! Press 'New' to play again."},
        {StatusKind::Won, "", " has won! Press 'New' to play again."},
        {StatusKind::Draw, "Ann", "The game is a Draw. Press 'New' to play again."},
        {StatusKind::Tie, "", "The Game is a tie! Press 'New' to play again."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(statusText(c.kind, c.winner), c.text) << int(c.kind) << ' ' << c.winner;
}

TEST(Texts, TurnCounterAndAwaitedLine)
{
    // 0 and 255 are the two ends of an unsigned 8-bit count.
    EXPECT_EQ(turnCounterText(0), "Turn# 0");
    EXPECT_EQ(turnCounterText(255), "Turn# 255");
    EXPECT_EQ(awaitedText("Bob"), "Awaiting the next move from Bob");
    EXPECT_EQ(awaitedText(""), "Awaiting the next move from ");
}

TEST(Texts, FolderEndsInOneSlash)
{
    // A path that already ends in a slash comes back unchanged, so a second call adds nothing; an
    // empty folder becomes "/".
    const std::pair<const char*, const char*> cases[] = {
        {"", "/"},
        {"/", "/"},
        {"/home/zoe", "/home/zoe/"},
        {"/home/zoe/", "/home/zoe/"},
    };
    for (const auto& [folder, expected] : cases)
        EXPECT_EQ(withTrailingSlash(folder), expected);
}
