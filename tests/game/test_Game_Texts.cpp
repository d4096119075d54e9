/*
 * Compares the turn label, the address caption and the folder path with tables of expected text,
 * one row per input.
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
    // A name ending in s or S takes only an apostrophe, others take s', even the empty name.
    // "Your" needs both allowYou and the exact spelling "You"; the address caption takes no such
    // flag, so it gives "Yous'".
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
        EXPECT_EQ(TurnLabelText(c.name, c.allowYou), c.label) << c.name;
        EXPECT_EQ(AddressCaption(c.name), c.address) << c.name;
    }
}

TEST(Texts, FolderEndsInOneSlash)
{
    // The root "/" must not become "//".
    const std::pair<const char*, const char*> cases[] = {
        {"", "/"},
        {"/", "/"},
        {"/home/zoe", "/home/zoe/"},
        {"/home/zoe/", "/home/zoe/"},
    };
    for (const auto& [folder, expected] : cases)
        EXPECT_EQ(AddTrailingBackslash(folder), expected);
}
