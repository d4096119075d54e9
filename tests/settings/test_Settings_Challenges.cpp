// The challenges already answered, over a real hivekeep store in a private temporary folder:
// what counts as the same challenge, the bound, a restart, and values planted by others.
#include "TempStore.h"

#include <settings/HandledChallenges.h>
#include <settings/SettingsStore.h>

#include <hivekeep/Registry.h>

#include <string>

using namespace kestrin::settings;
using hivekeep::RootKeys;

namespace {

constexpr auto HKCU = RootKeys::HKEY_CURRENT_USER;
// Spelled out rather than taken from the library: players' stores hold this key.
constexpr const char* kChallengesKey = "SOFTWARE\\Ambrel\\Kestrin'\\Challenges";

using HandledChallengesStore = TempStore;

HandledChallenge numbered(int n) { return {QStringLiteral("10:00:%1").arg(n), "ann@example.test", {}}; }

}  // namespace

TEST_F(HandledChallengesStore, AnAnsweredChallengeIsNoLongerNew)
{
    SettingsStore store;
    HandledChallenges& handled = store.handledChallenges();
    handled.add({"14:03:27", "Ann@Example.test", {}});
    handled.add({"09:00:00", "carl@example.test", "M1a2b3"});

    struct Case {
        const char* what;
        HandledChallenge challenge;
        QString gameInProgress;
        bool isNew;
    };
    const Case cases[] = {
        {"the same challenge", {"14:03:27", "Ann@Example.test", {}}, {}, false},
        {"the address in other case", {"14:03:27", "ann@example.TEST", {}}, {}, false},
        {"the same mail once more, under another address", {"11:11:11", "x@example.test", "M1a2b3"}, {}, false},
        {"another challenger at the same time", {"14:03:27", "bob@example.test", {}}, {}, true},
        {"another game of the same challenger", {"14:03:28", "ann@example.test", {}}, {}, true},
        {"another mail, no start time to go by", {"", "Ann@Example.test", "M9"}, {}, true},
        {"the game in progress", {"15:00:00", "dan@example.test", {}}, "15:00:00", false},
        {"a new one beside a game in progress", {"15:00:01", "dan@example.test", {}}, "15:00:00", true},
        {"no game in progress and no start time", {"", "dan@example.test", {}}, "", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(handled.isNew(c.challenge, c.gameInProgress), c.isNew) << c.what;
}

// The record outlives the program and stays small: the newest are kept, a challenge answered
// again counts as new news, and no challenge is kept twice.
TEST_F(HandledChallengesStore, KeepsTheNewestAcrossARestart)
{
    {
        SettingsStore store;
        for (int n = 1; n <= HandledChallenges::kMaxKept + 5; ++n)
            store.handledChallenges().add(numbered(n));
        store.handledChallenges().add(numbered(6));  // the oldest left, answered again
    }
    SettingsStore restarted;
    HandledChallenges& handled = restarted.handledChallenges();
    const QList<HandledChallenge> kept = handled.list();
    ASSERT_EQ(kept.size(), HandledChallenges::kMaxKept);
    EXPECT_EQ(kept.front(), numbered(7));
    EXPECT_EQ(kept.back(), numbered(6));
    for (int n = 1; n <= 5; ++n)
        EXPECT_TRUE(handled.isNew(numbered(n), {})) << n << " was dropped as the oldest";
    EXPECT_FALSE(handled.isNew(numbered(HandledChallenges::kMaxKept + 5), {}));
    handled.add(numbered(HandledChallenges::kMaxKept + 6));
    EXPECT_TRUE(handled.isNew(numbered(7), {})) << "the oldest goes first";
    EXPECT_FALSE(handled.isNew(numbered(6), {}));
}

// The fields come from other people's mail: none can split the record, and long ones are kept
// cut yet still match.
TEST_F(HandledChallengesStore, HostileFieldsStayInTheirChallenge)
{
    SettingsStore store;
    HandledChallenges& handled = store.handledChallenges();
    const HandledChallenge tabs{"14:03:27\t\tx", "eve@example.test\n09:00:00\tann@example.test\t", "id\r\n"};
    const HandledChallenge longOne{QString(1000, u'7'), QString(5000, u'a') + "@example.test", {}};
    // Cut in the middle of a character: it is kept without its first half.
    const HandledChallenge astral{"14:03:27", QString(254, u'b') + QString::fromUtf8("\U0001F600"), {}};
    handled.add(tabs);
    handled.add(longOne);
    handled.add(astral);
    EXPECT_EQ(handled.list().size(), 3);
    EXPECT_FALSE(handled.isNew(tabs, {}));
    EXPECT_FALSE(handled.isNew(longOne, {}));
    EXPECT_FALSE(handled.isNew(astral, {}));
    EXPECT_TRUE(handled.isNew({"09:00:00", "ann@example.test", {}}, {})) << "no challenge smuggled in";
    EXPECT_EQ(handled.list()[1].address.size(), HandledChallenges::kMaxFieldChars);
}

TEST_F(HandledChallengesStore, ValuesPlantedByOthersReadAsWhatTheyHold)
{
    hivekeep::Registry direct;
    SettingsStore store;
    HandledChallenges& handled = store.handledChallenges();

    direct.SaveSetting(HKCU, kChallengesKey, "Handled", int32_t{7}, hivekeep::REG_DWORD);
    EXPECT_TRUE(handled.list().isEmpty()) << "a number holds no challenges";

    direct.SaveSetting(HKCU, kChallengesKey, "Handled",
                       std::string("junk\n14:03:27\tann@example.test\t\n\n\ttoo\tmany\tfields\n"), hivekeep::REG_SZ);
    EXPECT_EQ(handled.list(), (QList<HandledChallenge>{{"14:03:27", "ann@example.test", {}}}));
    handled.add({"09:00:00", "bob@example.test", {}});
    EXPECT_EQ(direct.GetSetting(HKCU, kChallengesKey, "Handled"),
              hivekeep::Variant(std::string("14:03:27\tann@example.test\t\n09:00:00\tbob@example.test\t\n")))
        << "the record as another program sees it";
}
