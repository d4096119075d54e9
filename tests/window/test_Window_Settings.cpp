// The settings layer over a real hivekeep store in a temporary $XDG_CONFIG_HOME: how each
// stored value converts, what start-up reads, what the pane's close and the exit write.
#include "window/NewGames.h"
#include "window/Settings.h"

#include <hivekeep/Control.h>
#include <hivekeep/Registry.h>

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace kestrin::window;
using hivekeep::RootKeys;

namespace {

// Root handed to the direct Registry calls, which look at the store beside the settings layer
// instead of through it.
constexpr auto HKCU = RootKeys::HKEY_CURRENT_USER;

// A fresh per-user store for each test.
class SettingsStore : public ::testing::Test {
protected:
    // Points the store at this test's own folder before the test body opens a Control or Registry.
    // The variable is not put back afterwards, so a test that opens a store has to set it first. A
    // failed assertion here keeps the test body from running.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        qputenv("XDG_CONFIG_HOME", m_dir.path().toUtf8());
    }

    // Lists the names through a Registry of its own and sorts them, so a comparison does not
    // depend on the order in which the store hands them out.
    std::vector<std::string> valueNames()
    {
        hivekeep::Registry reg;
        hivekeep::KeyListing listing;
        reg.list(HKCU, settings::kKeyPath, listing);
        std::vector<std::string> names;
        for (const auto& v : listing.values)
            names.push_back(v.name);
        std::sort(names.begin(), names.end());
        return names;
    }

    // Googletest builds a new fixture for each test, so each gets its own folder, removed again
    // with the fixture.
    QTemporaryDir m_dir;
};

}  // namespace

// An empty optional means "does not convert", and the caller then keeps what it had. A missing
// value is different: it converts, to empty text, false and 0.
TEST(SettingsConversion, EachKindOfStoredValueConvertsOrLeavesTheTargetAlone)
{
    using S = settings::Stored;
    // One stored value and what each of the four converters makes of it; nullopt stands for a
    // refused conversion.
    struct Case {
        S stored;
        std::optional<QString> text;
        std::optional<bool> flag;
        std::optional<int> check;
        std::optional<int> style;
    };
    // The converters differ in range. A flag takes any number and is true unless it is 0, a check
    // state takes only 0 and 1, and a game style takes 0 to 255. So 2 is a true flag and a style
    // but no check state, and 256 is only a flag. Text goes by its number: " 1 " counts as 1,
    // while "0.4" is a true flag, being non-zero, yet gives 0 as a check state and style.
    const std::vector<Case> cases = {
        {S{}, QString(), false, 0, 0},                                   // missing value
        {S{int32_t{0}}, QStringLiteral("0"), false, 0, 0},
        {S{int32_t{1}}, QStringLiteral("1"), true, 1, 1},
        {S{int32_t{-1}}, QStringLiteral("-1"), true, std::nullopt, std::nullopt},   // true as stored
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
        SCOPED_TRACE(settings::toText(c.stored).value_or(QStringLiteral("?")).toStdString());
        EXPECT_EQ(settings::toText(c.stored), c.text);
        EXPECT_EQ(settings::toFlag(c.stored), c.flag);
        EXPECT_EQ(settings::toCheckState(c.stored), c.check);
        const auto style = settings::toGameStyle(c.stored);
        // Turned into an optional int so that the style compares with the plain number in the
        // table.
        EXPECT_EQ(style ? std::optional<int>(*style) : std::nullopt, c.style);
    }
}

// Each setting must hold a value here, not an empty optional: comparing an empty optional with
// false, 0 or QString() would fail.
TEST_F(SettingsStore, AnEmptyStoreReadsAsNothingForEverySetting)
{
    hivekeep::Control reg;
    ASSERT_TRUE(reg.valid());
    const auto s = settings::readAll(reg);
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

// Writes through the settings layer, looks at two values directly, then reads all ten back through
// the layer.
TEST_F(SettingsStore, WhatTheExitWritesStartUpReadsBack)
{
    hivekeep::Control reg;
    // The blank and the quotes in the path, and the letters beyond Latin-1 in the name, must
    // survive both the writing and the reading.
    const QString path = QStringLiteral("/home/ann/Spiele/Kestrin \"neu\".kgm");
    const QString name = QStringLiteral("Ærøskøbing 名人 \"Ann\"");
    settings::PaneValues v;
    v.autoMail = true;
    v.lastOpponentEMail = QStringLiteral("bob@example.org");
    v.helpText = false;
    v.scan = 1;
    v.sleep = 0;
    v.autoPopup = 1;
    v.gameStyle = 1;
    settings::writeAtExit(reg, path, name, v);
    // The running game's start time has a writer of its own; writeAtExit is not given it.
    settings::writeCurrentGame(reg, QStringLiteral("14:03:27"));

    // Stored as the other tools see them: true as -1, the game style under its own case.
    hivekeep::Registry direct;
    EXPECT_EQ(direct.GetSetting(HKCU, settings::kKeyPath, "AutoMail"), hivekeep::Variant(int32_t{-1}));
    hivekeep::StoredValue style;
    // Asked for in small letters, the value is still found, and the answer carries the name as
    // stored.
    ASSERT_EQ(direct.query(HKCU, settings::kKeyPath, "gamestyle", style), hivekeep::Status::Ok);
    EXPECT_EQ(style.name, "GameStyle");
    EXPECT_EQ(style.type, hivekeep::REG_DWORD);

    const auto s = settings::readAll(reg);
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
}

// The save path, the player's name and the current game must not appear, since the pane's close
// does not write them.
TEST_F(SettingsStore, ThePaneCloseWritesItsSevenValuesAndNothingElse)
{
    hivekeep::Control reg;
    settings::PaneValues v;
    // Long text with a tab, both kinds of quote and a control character. The escape \x01 ends at
    // the @ only because that is no hexadecimal digit.
    v.lastOpponentEMail = QString(500, QChar(u'x')) + QStringLiteral("\t\"'\x01@example.org");
    v.gameStyle = 2;
    settings::writePaneClose(reg, v);
    // In byte order, as valueNames() sorts: the hyphen comes before the capital M, so "Auto-Popup"
    // precedes "AutoMail".
    EXPECT_EQ(valueNames(), (std::vector<std::string>{"Auto-Popup", "AutoMail", "GameStyle", "HelpText",
                                                       "LastOpponentEMail", "Scan", "Sleep"}));
    EXPECT_EQ(settings::readAll(reg).lastOpponentEMail, v.lastOpponentEMail);
}

// The values go in through the Registry, because the settings layer would not write such kinds
// itself.
TEST_F(SettingsStore, ValuesOfTheWrongKindLeaveTheirTargetsAlone)
{
    hivekeep::Registry direct;
    direct.SaveSetting(HKCU, settings::kKeyPath, "AutoMail", std::string("yes"), hivekeep::REG_SZ);
    direct.SaveSetting(HKCU, settings::kKeyPath, "Scan", int32_t{5}, hivekeep::REG_DWORD);
    // The name differs in case from the "GameStyle" that the settings layer writes, and must be
    // found all the same.
    direct.SaveSetting(HKCU, settings::kKeyPath, "Gamestyle", int32_t{7}, hivekeep::REG_DWORD);
    direct.SaveSetting(HKCU, settings::kKeyPath, "Name", int32_t{42}, hivekeep::REG_DWORD);
    hivekeep::Control reg;
    const auto s = settings::readAll(reg);
    EXPECT_EQ(s.autoMail, std::nullopt);
    EXPECT_EQ(s.scan, std::nullopt);
    EXPECT_EQ(s.gameStyle, 7);
    // A number is no wrong kind for a text setting: 42 reads as "42".
    EXPECT_EQ(s.name, QStringLiteral("42"));
}

TEST_F(SettingsStore, AStoreThatCannotBeWrittenReadsAsNothingAndNeverThrows)
{
    // The configuration folder is a plain file: no store can be made below it.
    const QString blocker = m_dir.filePath(QStringLiteral("not-a-folder"));
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // Replaces the folder set in SetUp(), and must come before the Control is made.
    qputenv("XDG_CONFIG_HOME", blocker.toUtf8());
    hivekeep::Control reg;
    settings::PaneValues v;
    v.autoMail = true;
    // Neither write reports anything to check; an exception from one of them would fail the test
    // by itself.
    settings::writePaneClose(reg, v);
    settings::writeAtExit(reg, QStringLiteral("/tmp/x.kgm"), QStringLiteral("Ann"), v);
    // True was written, yet false comes back, the value of a missing setting: nothing was kept.
    EXPECT_EQ(settings::readAll(reg).autoMail, false);
}

// First the removal of the zone from a format, then the finished text for three locales.
TEST(TimeOfDay, TheLocaleTimeWithSecondsAndNoZone)
{
    struct Case {
        const char* format;
        const char* expected;
    };
    // The zone letters go together with the blank or brackets around them, at either end of the
    // format. Quoted words such as 'h' and 'min' stay as they are.
    const Case cases[] = {
        {"HH:mm:ss t", "HH:mm:ss"},
        {"h:mm:ss AP t", "h:mm:ss AP"},
        {"t HH:mm:ss", "HH:mm:ss"},
        {"HH.mm.ss (t)", "HH.mm.ss"},
        {"HH 'h' mm 'min' ss 's' tttt", "HH 'h' mm 'min' ss 's'"},
        {"HH:mm:ss", "HH:mm:ss"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(timeFormatWithoutZone(QString::fromLatin1(c.format)), QString::fromLatin1(c.expected)) << c.format;

    const QTime t(14, 3, 27);
    EXPECT_EQ(timeOfDayText(t, QLocale(QLocale::German, QLocale::Germany)), QStringLiteral("14:03:27"));
    EXPECT_EQ(timeOfDayText(t, QLocale::c()), QStringLiteral("14:03:27"));
    const QString us = timeOfDayText(t, QLocale(QLocale::English, QLocale::UnitedStates));
    // What stands between the seconds and "PM" depends on Qt's locale data, so only the digits are
    // compared.
    EXPECT_TRUE(us.startsWith(QStringLiteral("2:03:27"))) << us.toStdString();
    EXPECT_FALSE(us.contains(QStringLiteral("UTC")) || us.contains(QStringLiteral("GMT")));
}
