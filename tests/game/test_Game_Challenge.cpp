// A challenge found in the inbox: its subject, the game file it must carry, and the mail that
// declines it. The texts are what the other player's program reads, so they are spelled out.
#include "game/Challenge.h"

#include "GameFiles.h"
#include "game/GameFile.h"
#include "game/ReplyRule.h"

#include <gtest/gtest.h>

#include <functional>

namespace kestrin::game {
namespace {

using testing::dataPath;
using testing::firstMove;
using testing::readBytes;

// The start time is whatever follows the last ", Game: " mark, so a challenger whose name itself
// contains the mark cannot displace it: "by Ann, Game: 1, Game: 2, Game: 14:03:27" still gives
// 14:03:27. The opening must stand at the very start with its exact case, and an empty time counts
// as no challenge.
TEST(Challenge, SubjectNamesTheStartTimeAfterTheLastGameMark)
{
    EXPECT_EQ(challengeSubject("Ann", "14:03:27"), "You've been challenged to a game of Kestrin' by Ann, Game: 14:03:27");
    EXPECT_TRUE(challengeSubject("Ann", "14:03:27").startsWith(challengeSubjectOpening()));
    struct Case {
        const char* subject;
        std::optional<QString> startTime;
    };
    // The expected value is an optional because "no challenge" differs from an empty time: a
    // subject ending in ", Game: " gives nullopt, not "". In the row with "by, Game:" the comma
    // comes where the opening still needs its space, so the opening does not match even though a
    // mark and a time follow.
    const Case cases[] = {
        {"You've been challenged to a game of Kestrin' by Ann, Game: 14:03:27", "14:03:27"},
        {"You've been challenged to a game of Kestrin' by Ann, Game: 1, Game: 2, Game: 14:03:27", "14:03:27"},
        {"You've been challenged to a game of Kestrin' by , Game: 14:03:27", "14:03:27"},  // no name
        {"You've been challenged to a game of Kestrin' by Zoë, Game: 14時03分27秒", "14時03分27秒"},
        {"You've been challenged to a game of Kestrin' by Ann, Game: ", std::nullopt},  // no time
        {"You've been challenged to a game of Kestrin' by Ann", std::nullopt},
        {"You've been challenged to a game of Kestrin' by, Game: 14:03:27", std::nullopt},  // mark in the prefix
        {"Re: You've been challenged to a game of Kestrin' by Ann, Game: 14:03:27", std::nullopt},
        {"you've been challenged to a game of kestrin' by Ann, Game: 14:03:27", std::nullopt},
        {"Kestrin' Game: 14:03:27", std::nullopt},  // a later move
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(challengeSubjectStartTime(QString::fromUtf8(c.subject)), c.startTime) << c.subject;
}

// A challenge needs turn 1 with player 2 to move, Mail style, exactly one stone, marked "10", no
// status, a one-line start time that is not blank, and a challenger's name that is not blank. Each
// rejected row but the last breaks one of these in an otherwise valid file, so a failing row
// points at the rule that was lost.
TEST(Challenge, OnlyPlayerOnesFirstMoveOfAMailGameIsOne)
{
    // Every accepted row must yield this same value, so the stone's cell, the message and player
    // 2's name have no part in a Challenge.
    const Challenge zoes{"14:03:27", "Zoë"};
    // Builds each row from a fresh copy of the first move, so one row's edit cannot leak into the
    // next.
    auto with = [](const std::function<void(GameFileContents&)>& change) {
        GameFileContents f = firstMove();
        change(f);
        return f;
    };
    struct Case {
        const char* what;
        GameFileContents file;
        bool isChallenge;
    };
    const Case cases[] = {
        {"the first move", firstMove(), true},
        {"another first stone, a long message", with([](GameFileContents& f) {
             // The stone moves from cell 44 to cell 0; clearing 44 first keeps the count at one,
             // which the rule demands.
             f.cells[44].clear();
             f.cells[0] = "10";
             f.message = std::string(126, 'm');
         }),
         true},
        {"whoever player 2 was last time", with([](GameFileContents& f) { f.player2Name.clear(); }), true},
        {"turn 2", with([](GameFileContents& f) { f.turnNumber = 2; }), false},
        {"turn 0", with([](GameFileContents& f) { f.turnNumber = 0; }), false},
        {"player 1 to move", with([](GameFileContents& f) { f.currentPlayer = 1; }), false},
        {"Local", with([](GameFileContents& f) { f.gameStyle = 1; }), false},
        {"Single Player", with([](GameFileContents& f) { f.gameStyle = 2; }), false},
        {"no style", with([](GameFileContents& f) { f.gameStyle = 9; }), false},
        {"two stones", with([](GameFileContents& f) { f.cells[45] = "2"; }), false},
        {"no stone", with([](GameFileContents& f) { f.cells[44].clear(); }), false},
        {"player 2's stone", with([](GameFileContents& f) { f.cells[44] = "20"; }), false},
        {"the stone not marked as the move", with([](GameFileContents& f) { f.cells[44] = "1"; }), false},
        {"the stone marked 11", with([](GameFileContents& f) { f.cells[44] = "11"; }), false},
        {"a cell code no save writes", with([](GameFileContents& f) { f.cells[3] = "x"; }), false},
        {"a winner", with([](GameFileContents& f) { f.gameStatus = "1"; }), false},
        {"a status that is no player", with([](GameFileContents& f) { f.gameStatus = "?"; }), false},
        {"no start time", with([](GameFileContents& f) { f.gameStartTime.clear(); }), false},
        {"a start time of spaces", with([](GameFileContents& f) { f.gameStartTime = "   "; }), false},
        {"a start time that breaks a line", with([](GameFileContents& f) { f.gameStartTime = "14:03\r\n27"; }),
         false},
        {"no challenger", with([](GameFileContents& f) { f.player1Name = " "; }), false},
        {"nothing at all", GameFileContents{}, false},
    };
    for (const Case& c : cases) {
        const auto challenge = challengeIn(c.file);
        EXPECT_EQ(challenge.has_value(), c.isChallenge) << c.what;
        // EXPECT_EQ does not end the test, so the optional is checked again before it is
        // dereferenced.
        if (challenge) {
            EXPECT_EQ(*challenge, zoes) << c.what;
        }
    }
}

// Hostile names are data: the challenge names them as they are, shown only through shownLine.
TEST(Challenge, AnyNameChallenges)
{
    // The names hold markup, a line break followed by what looks like a mail header, a
    // right-to-left override character and 126 bytes of plain text, the longest a record holds.
    // All must come through unchanged.
    for (const std::string& name :
         std::vector<std::string>{"<b>Ann</b>", "Ann\nFrom: eve@example.test", "\u202Eenna", std::string(126, 'n')}) {
        GameFileContents f = firstMove();
        f.player1Name = name;
        const auto challenge = challengeIn(f);
        // An ASSERT, since the next line dereferences the result.
        ASSERT_TRUE(challenge) << name;
        EXPECT_EQ(challenge->challengerName, QString::fromStdString(name));
    }
}

// The overload taking raw bytes checks the size before the contents count: kMinFileBytes and
// kMaxFileBytes are both accepted, while one byte fewer or one byte more is refused.
TEST(Challenge, TheFileMustHaveTheSizeOfAGameFile)
{
    const std::vector<unsigned char> golden = readBytes(dataPath("first_move.kgm"));
    // A first save is 107 records of 128 bytes plus one byte for the style, 13697 in all. The
    // cases below step from exactly this length, so a different size stops the test here.
    ASSERT_EQ(golden.size(), std::size_t(kMinFileBytes)) << "a first save writes up to the game style";
    EXPECT_EQ(challengeIn(golden), (Challenge{"14:03:27", "Zoë"}));

    std::vector<unsigned char> full = golden;
    full.resize(kMaxFileBytes, 0xA5);  // padding has no meaning
    EXPECT_TRUE(challengeIn(full));
    std::vector<unsigned char> over = full;
    // One byte above the maximum, with all the game data still intact, so the size alone causes
    // the refusal.
    over.push_back(0);
    EXPECT_FALSE(challengeIn(over));
    std::vector<unsigned char> short_ = golden;
    short_.pop_back();  // the game style, read as Mail all the same: cut short on the way
    EXPECT_FALSE(challengeIn(short_));
    EXPECT_FALSE(challengeIn(std::span<const unsigned char>()));
}

// A decline is recognised by its subject alone: isDeclineFor must accept what declineSubject
// builds for the same start time and refuse the subjects of replies and challenges.
TEST(Challenge, ADeclineNamesTheGameAndCarriesNoFile)
{
    EXPECT_EQ(declineSubject("14:03:27"), "Kestrin' Game: 14:03:27 declined");
    // The body opens with a line holding a single space. In the check after this one, the CR LF in
    // the name becomes one space and the override character is dropped, so the sentence stays on
    // one line.
    EXPECT_EQ(declineBody("Bob", "14:03:27"), " \nBob declined your game of 14:03:27");
    // A name cannot add lines to the mail.
    EXPECT_EQ(declineBody("Bob\r\nP.S. \u202Eevil", "14:03:27"), " \nBob P.S. evil declined your game of 14:03:27");
    // The challenger's scan looks at every mail that names the game, this one too.
    EXPECT_TRUE(subjectNamesGame(declineSubject("14:03:27"), "14:03:27"));

    struct Case {
        const char* subject;
        const char* startTime;
        bool declines;
    };
    // A trailing space is tolerated but a leading "Re: " is not. The last row is exactly what the
    // pattern gives for an empty start time, with two spaces before "declined", and it must still
    // be refused: an empty time names no game.
    const Case cases[] = {
        {"Kestrin' Game: 14:03:27 declined", "14:03:27", true},
        {"Kestrin' Game: 14:03:27 declined ", "14:03:27", true},  // as some servers keep it
        {"Kestrin' Game: 14時03分27秒 declined", "14時03分27秒", true},
        {"Kestrin' Game: 14:03:27 declined", "14:03:28", false},  // another game
        {"Kestrin' Game: 14:03:27", "14:03:27", false},           // the reply
        {"You've been challenged to a game of Kestrin' by Ann, Game: 14:03:27", "14:03:27", false},
        {"Re: Kestrin' Game: 14:03:27 declined", "14:03:27", false},
        {"Kestrin' Game:  declined", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isDeclineFor(QString::fromUtf8(c.subject), QString::fromUtf8(c.startTime)), c.declines)
            << c.subject << " / " << c.startTime;
}

}  // namespace
}  // namespace kestrin::game
