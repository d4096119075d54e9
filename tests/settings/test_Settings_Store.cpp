// The settings over a real hivekeep store in a private temporary folder: how each stored value
// converts, what start-up reads, what the pane's close and the exit write, as other tools see it.
#include "TempStore.h"

#include <settings/OptionsModel.h>
#include <settings/SettingsStore.h>

#include <hivekeep/Registry.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace kestrin::settings;
using hivekeep::RootKeys;

namespace {

// Checks the settings classes from both sides. A test either writes through SettingsStore and
// looks at the result with a separate hivekeep::Registry, or plants raw values with the Registry
// and reads them through SettingsStore. Reads pass through the Stored conversions into a
// StoredSettings of optionals, and applyStartupReads carries those into an OptionsModel, which
// writePaneClose and writeAtExit put back into the store. An empty optional means a stored value
// that could not be converted, while a missing value converts to false, 0 or an empty text; many
// expectations rest on that difference.
constexpr auto HKCU = RootKeys::HKEY_CURRENT_USER;

// The helpers go straight to the key through a Registry of their own, so they show what has
// reached the store and not what a SettingsStore object may remember.
class Store : public TempStore {
protected:
    // Sorted by bytes so that expectations need not know the listing order: "Auto-Popup" comes
    // before "AutoMail" because '-' is less than 'M'. The result of list is not looked at, so a
    // key that does not exist gives an empty vector, which the file type test relies on.
    std::vector<std::string> valueNames()
    {
        hivekeep::Registry reg;
        hivekeep::KeyListing listing;
        reg.list(HKCU, kKeyPath, listing);
        std::vector<std::string> names;
        for (const auto& v : listing.values)
            names.push_back(v.name);
        std::sort(names.begin(), names.end());
        return names;
    }
    static hivekeep::Variant get(const char* name) { return hivekeep::Registry().GetSetting(HKCU, kKeyPath, name); }
    // The type is passed beside the value and is not derived from it, so callers must name a
    // matching pair, such as int32_t with REG_DWORD or std::string with REG_SZ.
    static void put(const char* name, const hivekeep::Variant& value, int32_t type)
    {
        hivekeep::Registry().SaveSetting(HKCU, kKeyPath, name, value, type);
    }
};

}  // namespace

TEST(StoredValue, EachKindOfStoredValueConvertsOrLeavesTheTargetAlone)
{
    using S = Stored;
    // In each column std::nullopt means that the conversion refuses the value and the caller keeps
    // what it had.
    struct Case {
        S stored;
        std::optional<QString> text;
        std::optional<bool> flag;
        std::optional<int> check;
        std::optional<int> style;
    };
    // The columns accept different ranges. A flag is true for any number but 0, a check state is
    // only 0 or 1, and a style must fit in a byte: 255 passes and 256 does not. Texts count as
    // numbers when they parse as one, spaces around them included, so " 1 " is a tick although its
    // text keeps the spaces. "0.4" is true as a flag because it is not zero, yet gives 0 as a
    // check state and as a style.
    const std::vector<Case> cases = {
        {S{}, QString(), false, 0, 0},  // missing value
        {S{int32_t{0}}, QStringLiteral("0"), false, 0, 0},
        {S{int32_t{1}}, QStringLiteral("1"), true, 1, 1},
        {S{int32_t{-1}}, QStringLiteral("-1"), true, std::nullopt, std::nullopt},  // true as stored
        {S{int32_t{2}}, QStringLiteral("2"), true, std::nullopt, 2},
        {S{int32_t{7}}, QStringLiteral("7"), true, std::nullopt, 7},
        {S{int32_t{255}}, QStringLiteral("255"), true, std::nullopt, 255},
        {S{int32_t{256}}, QStringLiteral("256"), true, std::nullopt, std::nullopt},
        {S{std::string("abc")}, QStringLiteral("abc"), std::nullopt, std::nullopt, std::nullopt},
        {S{std::string("")}, QString(), std::nullopt, std::nullopt, std::nullopt},
        {S{std::string(" 1 ")}, QStringLiteral(" 1 "), true, 1, 1},
        {S{std::string("0.4")}, QStringLiteral("0.4"), true, 0, 0},
        {S{std::string("Jürgen")}, QStringLiteral("Jürgen"), std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(toText(c.stored).value_or(QStringLiteral("?")).toStdString());
        EXPECT_EQ(toText(c.stored), c.text);
        EXPECT_EQ(toFlag(c.stored), c.flag);
        EXPECT_EQ(toCheckState(c.stored), c.check);
        // Widened to optional<int> so that it compares with the table's column and an empty result
        // stays empty.
        const auto style = toGameStyle(c.stored);
        EXPECT_EQ(style ? std::optional<int>(*style) : std::nullopt, c.style);
    }
}

TEST_F(Store, AnEmptyStoreReadsAsNothingForEverySetting)
{
    // An empty optional equals no plain value, so the false and 0 expected below show that a
    // missing value was converted and not skipped.
    const auto s = SettingsStore().readAll();
    EXPECT_EQ(s.saveFilePath, QString());
    EXPECT_EQ(s.autoMail, false);
    EXPECT_EQ(s.name, QString());
    EXPECT_EQ(s.lastOpponentEMail, QString());
    EXPECT_EQ(s.helpText, false);
    EXPECT_EQ(s.scan, 0);
    EXPECT_EQ(s.sleep, 0);
    EXPECT_EQ(s.autoPopup, 0);
    EXPECT_EQ(s.currentGame, QString());
    EXPECT_EQ(s.gameStyle, 0);
}

TEST_F(Store, WhatTheExitWritesStartUpReadsBack)
{
    SettingsStore store;
    // Quotes, spaces and characters outside ASCII, here and in the name, have to survive both the
    // store's encoding and the way back.
    const QString path = QStringLiteral("/home/ann/Spiele/Kestrin \"neu\".kgm");
    const QString name = QStringLiteral("Ærøskøbing 名人 \"Ann\"");
    OptionsModel o;
    o.setSendMode(SendMode::Auto);
    o.setOpponentAddress(QStringLiteral("bob@example.org"));
    o.setHelpSwitch(HelpSwitch::Off);
    o.setScan(true);
    o.setAutoPopup(true);
    o.setGameStyle(GameStyle::Local);
    store.writeAtExit(path, name, o);
    store.writeCurrentGame(QStringLiteral("14:03:27"));

    // Stored as the other tools see them: true as -1, the game style under its own case.
    hivekeep::Registry direct;
    EXPECT_EQ(direct.GetSetting(HKCU, kKeyPath, "AutoMail"), hivekeep::Variant(int32_t{-1}));
    hivekeep::StoredValue style;
    // Asked for in lower case on purpose: the lookup ignores case, and the name that comes back
    // must be the one stored, not the one asked for. ASSERT stops the test here because the next
    // checks need a filled result.
    ASSERT_EQ(direct.query(HKCU, kKeyPath, "gamestyle", style), hivekeep::Status::Ok);
    EXPECT_EQ(style.name, "GameStyle");
    EXPECT_EQ(style.type, hivekeep::REG_DWORD);
    // The seven values of the pane plus CurrentGame, Name and SaveFilePath. Sleep is listed though
    // it was never ticked: an option left alone is written as 0, not left out.
    EXPECT_EQ(valueNames(), (std::vector<std::string>{"Auto-Popup", "AutoMail", "CurrentGame", "GameStyle", "HelpText",
                                                      "LastOpponentEMail", "Name", "SaveFilePath", "Scan", "Sleep"}));

    const auto s = store.readAll();
    EXPECT_EQ(s.saveFilePath, path);
    EXPECT_EQ(s.autoMail, true);
    EXPECT_EQ(s.name, name);
    EXPECT_EQ(s.lastOpponentEMail, QStringLiteral("bob@example.org"));
    EXPECT_EQ(s.helpText, false);
    EXPECT_EQ(s.scan, 1);
    EXPECT_EQ(s.sleep, 0);
    EXPECT_EQ(s.autoPopup, 1);
    EXPECT_EQ(s.currentGame, QStringLiteral("14:03:27"));
    EXPECT_EQ(s.gameStyle, 1);

    // And a fresh start shows the same options again.
    OptionsModel next;
    // A new OptionsModel starts with its own defaults, so what it shows afterwards can only come
    // from those or from the reads, not from the model that was saved.
    applyStartupReads(s, *s.gameStyle, next);
    EXPECT_EQ(next.sendMode(), SendMode::Auto);
    EXPECT_EQ(next.opponentAddress(), QStringLiteral("bob@example.org"));
    EXPECT_EQ(next.helpSwitch(), HelpSwitch::None) << "Off is stored as On not chosen";
    EXPECT_TRUE(next.scan());
    EXPECT_FALSE(next.sleep());
    EXPECT_TRUE(next.autoPopup());
    EXPECT_EQ(next.gameStyle(), GameStyle::Local);

    // A failed mail switches sending to Manual in the store by itself.
    store.writeNumber(QStringLiteral("AutoMail"), 0);
    EXPECT_EQ(store.readAll().autoMail, false);
    EXPECT_EQ(get("AutoMail"), hivekeep::Variant(int32_t{0}));
}

TEST_F(Store, ThePaneCloseWritesItsSevenValuesAndNothingElse)
{
    SettingsStore store;
    OptionsModel o;
    // 516 characters with a tab, both kinds of quote and a control character, to show that the
    // address is neither cut nor altered. The \x01 escape ends at the '@' because that is no hex
    // digit; a letter from a to f there would be taken into it.
    o.setOpponentAddress(QString(500, QChar(u'x')) + QStringLiteral("\t\"'\x01@example.org"));
    o.setGameStyle(GameStyle::SinglePlayer);
    o.setSleep(true);
    store.writePaneClose(o);
    EXPECT_EQ(valueNames(), (std::vector<std::string>{"Auto-Popup", "AutoMail", "GameStyle", "HelpText",
                                                      "LastOpponentEMail", "Scan", "Sleep"}));
    EXPECT_EQ(store.readAll().lastOpponentEMail, o.opponentAddress());
    // Neither Auto nor Manual, help On as designed; a tick is 1, true is -1.
    EXPECT_EQ(get("AutoMail"), hivekeep::Variant(int32_t{0}));
    EXPECT_EQ(get("HelpText"), hivekeep::Variant(int32_t{-1}));
    // Ticks and flags must keep their separate forms: toCheckState refuses -1, so a tick written
    // like a flag would not be read back.
    EXPECT_EQ(get("Sleep"), hivekeep::Variant(int32_t{1}));
    EXPECT_EQ(get("GameStyle"), hivekeep::Variant(int32_t{2}));
}

TEST_F(Store, ValuesOfTheWrongKindLeaveTheirTargetsAlone)
{
    // "yes" is no number and 5 is no check state, so both come back empty. The 7 is kept although
    // no option stands for it, since the read only asks for a byte, and a number always has a text
    // form, so 42 becomes a name.
    put("AutoMail", std::string("yes"), hivekeep::REG_SZ);
    put("Scan", int32_t{5}, hivekeep::REG_DWORD);
    put("Gamestyle", int32_t{7}, hivekeep::REG_DWORD);
    put("Name", int32_t{42}, hivekeep::REG_DWORD);
    const auto s = SettingsStore().readAll();
    EXPECT_EQ(s.autoMail, std::nullopt);
    EXPECT_EQ(s.scan, std::nullopt);
    EXPECT_EQ(s.gameStyle, 7);
    EXPECT_EQ(s.name, QStringLiteral("42"));
}

// Start-up's reads: each value that converts sets its option, the rest keep theirs, and the
// style shown is the style the program plays, so a pane closed at once stores 0, 1 or 2 only.
TEST_F(Store, StartUpReadsLeaveEveryOptionThatCannotBeReadAsItWas)
{
    struct Case {
        const char* what;
        std::vector<std::tuple<const char*, hivekeep::Variant, int32_t>> stored;
        // Kept apart from the style shown, because the two can differ: 7 is played as 7 but shown
        // as SinglePlayer.
        uint8_t playedStyle;  // the program's style once the reads are done
        SendMode send;
        HelpSwitch help;
        GameStyle shown;
        int32_t closeWrites;
    };
    using hivekeep::REG_DWORD;
    using hivekeep::REG_SZ;
    // HelpSwitch tells a missing value from an unreadable one. With nothing stored HelpText reads
    // as false and turns the model's initial On into None, whereas the text "On" does not convert
    // and leaves On standing. Styles 256 and -1 come back empty, so the fallback 0 is played and
    // Mail is shown. A stored 7 is shown as SinglePlayer, and closing the pane replaces it with 2.
    const std::vector<Case> cases = {
        {"an empty store", {}, 0, SendMode::None, HelpSwitch::None, GameStyle::Mail, 0},
        {"values of the wrong kind",
         {{"AutoMail", std::string("yes"), REG_SZ},
          {"HelpText", std::string("On"), REG_SZ},
          {"Scan", int32_t{5}, REG_DWORD},
          {"GameStyle", std::string("Local"), REG_SZ}},
         0,
         SendMode::None,
         HelpSwitch::On,
         GameStyle::Mail,
         0},
        {"a style beyond a byte",
         {{"GameStyle", int32_t{256}, REG_DWORD}},
         0,
         SendMode::None,
         HelpSwitch::None,
         GameStyle::Mail,
         0},
        {"a negative style",
         {{"GameStyle", int32_t{-1}, REG_DWORD}},
         0,
         SendMode::None,
         HelpSwitch::None,
         GameStyle::Mail,
         0},
        {"a style of 7",
         {{"Gamestyle", int32_t{7}, REG_DWORD}},
         7,
         SendMode::None,
         HelpSwitch::None,
         GameStyle::SinglePlayer,
         2},
        {"Local, by a name in another case",
         {{"GAMESTYLE", int32_t{1}, REG_DWORD}},
         1,
         SendMode::None,
         HelpSwitch::None,
         GameStyle::Local,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case ends with a pane close that writes seven values, so without this the next case
        // would start from those instead of from its own.
        hivekeep::Registry().removeKey(HKCU, kKeyPath);
        for (const auto& [name, value, type] : c.stored)
            put(name, value, type);
        SettingsStore store;
        const StoredSettings s = store.readAll();
        // Stands in for the program, whose style is 0 before the reads; an unreadable style leaves
        // it there.
        const uint8_t played = s.gameStyle.value_or(0);
        EXPECT_EQ(played, c.playedStyle);
        OptionsModel o;
        applyStartupReads(s, played, o);
        EXPECT_EQ(o.sendMode(), c.send);
        EXPECT_EQ(o.helpSwitch(), c.help);
        EXPECT_EQ(o.gameStyle(), c.shown);
        // Holds for every case: Scan is either missing, which reads as not ticked, or 5, which is
        // refused and leaves the model's own unticked state.
        EXPECT_FALSE(o.scan());
        store.writePaneClose(o);
        EXPECT_EQ(get("GameStyle"), hivekeep::Variant(c.closeWrites));
    }
}

TEST_F(Store, AStoreThatCannotBeWrittenReadsAsNothingAndNeverThrows)
{
    // The configuration folder is a plain file: no store can be made below it.
    const std::string blocker = m_root + "/not-a-folder";
    // A path below a plain file cannot be created by any user, while a folder without write
    // permission would still let root in.
    writeFile(blocker, "x");
    ::setenv("XDG_CONFIG_HOME", blocker.c_str(), 1);
    // Made only after the variable points at the file, so the test does not depend on whether the
    // folder is looked up on construction or on first use.
    SettingsStore store;
    OptionsModel o;
    o.setSendMode(SendMode::Auto);
    store.writePaneClose(o);
    store.writeAtExit(QStringLiteral("/tmp/x.kgm"), QStringLiteral("Ann"), o);
    store.writeCurrentGame(QStringLiteral("12:00:00"));
    // Auto was written twice above, so false shows that nothing was stored and that the read falls
    // back to a missing value. An exception from any call before this would fail the test.
    EXPECT_EQ(store.readAll().autoMail, false);
}

TEST_F(Store, TheFileTypeGoesUnderTheUsersClasses)
{
    SettingsStore().writeFileType("/opt/kestrin/bin/kestrin");
    hivekeep::Registry direct;
    const auto HKCR = RootKeys::HKEY_CLASSES_ROOT;
    // An empty value name addresses the default value of a key. The extension's default names the
    // class key, and the entries below hang under that key.
    EXPECT_EQ(direct.GetSetting(HKCR, ".kgm", ""), hivekeep::Variant(std::string("Kestrin'")));
    EXPECT_EQ(direct.GetSetting(HKCR, "Kestrin'", ""), hivekeep::Variant(std::string("Kestrin' Save Game")));
    EXPECT_EQ(direct.GetSetting(HKCR, "Kestrin'\\Shell\\open\\command", ""),
              hivekeep::Variant(std::string("/opt/kestrin/bin/kestrin %1")));
    EXPECT_EQ(direct.GetSetting(HKCR, "Kestrin'\\DefaultIcon", ""),
              hivekeep::Variant(std::string("/opt/kestrin/bin/kestrin,0")));
    EXPECT_TRUE(valueNames().empty()) << "nothing under the per-user settings";

    // The next start from elsewhere (a moved program, an entry another program changed) puts
    // every entry right; one that already reads so stays as it is.
    direct.SaveSetting(HKCR, ".kgm", "", std::string("SomethingElse"), hivekeep::REG_SZ);
    // Another path makes the command and icon entries out of date without touching them, while the
    // extension was overwritten by hand, so one call has to repair both kinds of change.
    SettingsStore().writeFileType("/usr/bin/kestrin");
    EXPECT_EQ(direct.GetSetting(HKCR, ".kgm", ""), hivekeep::Variant(std::string("Kestrin'")));
    EXPECT_EQ(direct.GetSetting(HKCR, "Kestrin'", ""), hivekeep::Variant(std::string("Kestrin' Save Game")));
    EXPECT_EQ(direct.GetSetting(HKCR, "Kestrin'\\Shell\\open\\command", ""),
              hivekeep::Variant(std::string("/usr/bin/kestrin %1")));
    EXPECT_EQ(direct.GetSetting(HKCR, "Kestrin'\\DefaultIcon", ""),
              hivekeep::Variant(std::string("/usr/bin/kestrin,0")));
}

// The computer's level is a value of its own: written when picked, read back on its own, and
// anything that is no level leaves the level the program has (Classic from a fresh start).
TEST_F(Store, TheComputerLevelIsKeptApartAndReadsBackOnlyAsALevel)
{
    SettingsStore store;
    EXPECT_EQ(store.readComputerLevel(), ComputerLevel::Classic) << "nothing stored";
    EXPECT_EQ(OptionsModel().computerLevel(), ComputerLevel::Classic);

    // Classic comes last because an empty store reads as Classic too: only after another level
    // does reading it prove that the write took effect.
    for (ComputerLevel level : {ComputerLevel::Strongest, ComputerLevel::Sound, ComputerLevel::Classic}) {
        store.writeComputerLevel(level);
        EXPECT_EQ(store.readComputerLevel(), level);
    }
    // The loop ended on Classic, so Strongest is stored again, both for the raw value and as a
    // level that differs from the default model's in the checks that follow.
    store.writeComputerLevel(ComputerLevel::Strongest);
    EXPECT_EQ(get("ComputerLevel"), hivekeep::Variant(int32_t{2}));
    EXPECT_EQ(valueNames(), (std::vector<std::string>{"ComputerLevel"})) << "no other value is written with it";

    // The pane's close and the exit leave it as it was.
    OptionsModel o;
    // The model still has Classic. If either call wrote the level, the read below would give
    // Classic instead of Strongest.
    store.writePaneClose(o);
    store.writeAtExit(QStringLiteral("/tmp/k.kgm"), QStringLiteral("Ann"), o);
    EXPECT_EQ(store.readComputerLevel(), ComputerLevel::Strongest);

    // A number in text form counts, so "2" is Strongest, but a level's name does not. 3 and -1 lie
    // outside the levels and give an empty optional, unlike a missing value, which gives Classic;
    // callers can therefore keep the current level in the one case and not in the other.
    const struct {
        hivekeep::Variant stored;
        int32_t type;
        std::optional<ComputerLevel> read;
    } cases[] = {
        {hivekeep::Variant(int32_t{1}), hivekeep::REG_DWORD, ComputerLevel::Sound},
        {hivekeep::Variant(std::string("2")), hivekeep::REG_SZ, ComputerLevel::Strongest},
        {hivekeep::Variant(int32_t{3}), hivekeep::REG_DWORD, std::nullopt},
        {hivekeep::Variant(int32_t{-1}), hivekeep::REG_DWORD, std::nullopt},
        {hivekeep::Variant(std::string("Sound")), hivekeep::REG_SZ, std::nullopt},
    };
    for (const auto& c : cases) {
        // Each round overwrites the value of the one before, with a change of type between some
        // rounds, so an earlier level must not show through when the new value is refused.
        put("ComputerLevel", c.stored, c.type);
        EXPECT_EQ(store.readComputerLevel(), c.read) << c.type;
    }
}
