// Which of the window's commands may run now, as the session keeps it: the value itself, the
// session's change signal, and the wait for the reply that holds New, Load and Exit back from
// the mailed move to its first tick and offers Sleep while the wait stays on screen.
#include "SessionParts.h"

#include <session/Commands.h>
#include <session/GameSession.h>
#include <session/ReplyScan.h>

#include <gtest/gtest.h>

#include <vector>

namespace kestrin::session::testing {
namespace {

// allowedOf reports in this order, so the vectors the tests expect list their commands as NewGame,
// Load, Exit, Sleep. The loops and allowedOf look only at commands named here.
constexpr Command kAll[] = {Command::NewGame, Command::Load, Command::Exit, Command::Sleep};

std::vector<Command> allowedOf(Commands commands)
{
    std::vector<Command> allowed;
    for (Command command : kAll)
        if (commands.allows(command))
            allowed.push_back(command);
    return allowed;
}

TEST(SessionCommands, ANewGameAllowsEverythingButSleep)
{
    EXPECT_EQ(allowedOf(Commands{}), (std::vector<Command>{Command::NewGame, Command::Load, Command::Exit}));
    GameSession session;
    EXPECT_EQ(session.commands(), Commands{});
}

TEST(SessionCommands, EachCommandIsAllowedOrHeldBackOnItsOwn)
{
    for (Command command : kAll) {
        SCOPED_TRACE(static_cast<int>(command));
        for (bool allowed : {false, true}) {
            // Sleep is switched on first so that all four start out allowed, and then the command
            // under test gets the opposite of its target. For Load and false, before allows all
            // four and after all but Load. When the command is Sleep itself, the second call
            // overrides the first.
            const Commands before = Commands{}.with({Command::Sleep}, true).with({command}, !allowed);
            const Commands after = before.with({command}, allowed);
            EXPECT_EQ(after.allows(command), allowed);
            for (Command other : kAll) {
                if (other != command) {
                    EXPECT_EQ(after.allows(other), before.allows(other)) << "untouched: " << static_cast<int>(other);
                }
            }
            EXPECT_EQ(after.with({command}, allowed), after) << "a second time changes nothing";
        }
    }
}

TEST(SessionCommands, TheSessionTellsOfAChangeOnceAndOfNoChangeNever)
{
    GameSession session;
    std::vector<Commands> changed;
    QObject::connect(&session, &GameSession::commandsChanged, [&changed](Commands told) { changed.push_back(told); });
    // One call for three commands must give one signal, not three. Sleep is already off in a new
    // session, so nothing is left allowed.
    session.setAllowed({Command::Load, Command::NewGame, Command::Exit}, false);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed.back(), session.commands());
    EXPECT_TRUE(allowedOf(changed.back()).empty());

    // Load and Exit are held since the first call and Sleep was never allowed, so both calls leave
    // the value as it was and the count stays at 1.
    session.setAllowed({Command::Load, Command::Exit}, false);
    session.setAllowed({Command::Sleep}, false);
    EXPECT_EQ(changed.size(), 1u) << "nothing changed";

    session.setAllowed({Command::Sleep}, true);
    ASSERT_EQ(changed.size(), 2u);
    EXPECT_EQ(allowedOf(changed.back()), std::vector<Command>{Command::Sleep});
}

struct FirstTickCase {
    const char* what;
    bool sleep;         ///< the Sleep option: the wait goes to the tray
    bool sleepOffered;  ///< after the first tick
};

TEST_F(SessionScan, AMailedMoveHoldsTheGameCommandsUntilItsFirstTick)
{
    const FirstTickCase cases[] = {
        {"the wait stays on screen", false, true},
        {"the wait sleeps in the tray", true, false},
    };
    for (const FirstTickCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a new session and scan, while the folder is shared: mailMove writes
        // game.kgm afresh over the one from the case before.
        ScanParts parts(folder());
        GameSession& session = parts.session;
        session.options().setSleep(c.sleep);
        parts.mailMove();
        EXPECT_TRUE(allowedOf(session.commands()).empty()) << "held from the mailed move on";

        parts.tick();
        // A failed ASSERT inside mailMove or tick leaves only that helper, so the phase is
        // asserted here again before the commands are looked at.
        ASSERT_EQ(parts.scan.phase(), ReplyScan::Phase::Scanning);
        EXPECT_TRUE(session.commands().allows(Command::NewGame));
        EXPECT_TRUE(session.commands().allows(Command::Load));
        EXPECT_TRUE(session.commands().allows(Command::Exit));
        EXPECT_EQ(session.commands().allows(Command::Sleep), c.sleepOffered);
        // The prompt would answer any box with Ok by itself and let the wait go on, so its
        // recorded texts are what show that none came up.
        EXPECT_TRUE(parts.prompt.texts.isEmpty()) << parts.prompt.texts.join('|').toStdString();
    }
}

TEST_F(SessionScan, TheWakeQuestionOffersSleepAgainUnlessThePlayerStaysAsleep)
{
    struct Case {
        const char* what;
        int answer;
        bool sleepOffered;
        ReplyScan::Phase phase;
    };
    // Neither check is enough alone: Yes and Cancel both end in Scanning and differ in Sleep,
    // while No and Cancel both offer Sleep and differ in the phase.
    const Case cases[] = {
        {"Yes: back to sleep", Prompt::Yes, false, ReplyScan::Phase::Scanning},
        {"No: the scan stops", Prompt::No, true, ReplyScan::Phase::Off},
        {"Cancel: the scan goes on on screen", Prompt::Cancel, true, ReplyScan::Phase::Scanning},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScanParts parts(folder());
        GameSession& session = parts.session;
        session.options().setSleep(true);
        parts.mailMove();
        parts.tick();
        // With Sleep held back before the click, finding it allowed after No or Cancel must come
        // from the click.
        ASSERT_FALSE(session.commands().allows(Command::Sleep));
        // Set before the click, because the prompt returns it from within trayClicked; the results
        // are checked straight after, with no events run between.
        parts.prompt.answer = c.answer;
        parts.scan.trayClicked();
        EXPECT_EQ(parts.scan.phase(), c.phase);
        EXPECT_EQ(session.commands().allows(Command::Sleep), c.sleepOffered);
    }
}

}  // namespace
TEST(SessionNewGame, TheWindowIsHeldWhileADialogAsksForThePlayers)
{
    GameSession session;
    std::vector<settings::GameStyle> dialogs;
    std::vector<bool> held;
    QObject::connect(&session, &GameSession::newGameDialogWanted,
                     [&](settings::GameStyle style) { dialogs.push_back(style); });
    QObject::connect(&session, &GameSession::inputHeldChanged, [&](bool h) { held.push_back(h); });

    session.options().setGameStyle(settings::GameStyle::Mail);
    // No dialog opens here, the signal is only recorded, so the hold lasts until the test cancels
    // or starts a game.
    session.requestNewGame();
    EXPECT_TRUE(session.inputHeld());
    session.cancelNewGame();  // the old game plays on
    session.options().setGameStyle(settings::GameStyle::Local);
    session.requestNewGame();
    session.startLocalGame({QStringLiteral("Ann"), QStringLiteral("Bob")});
    EXPECT_EQ(dialogs, (std::vector{settings::GameStyle::Mail, settings::GameStyle::Local}));
    // The first request and its cancel give true, false; the second request and startLocalGame
    // give true, false again.
    EXPECT_EQ(held, (std::vector{true, false, true, false}));

    // A Single Player game needs no dialog: it starts at once and holds nothing.
    session.options().setGameStyle(settings::GameStyle::SinglePlayer);
    session.requestNewGame();
    // Still the two dialogs from before, and below still four hold changes, so this request added
    // to neither list.
    EXPECT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(session.model().player2Name(), QStringLiteral("The Computer"));
    EXPECT_EQ(held.size(), 4u);
}

}  // namespace kestrin::session::testing
