// The options model: what each change tells its watchers, and the choices start-up makes
// from a stored true/false.
#include <settings/OptionsModel.h>

#include <gtest/gtest.h>

#include <QStringList>

#include <utility>

using namespace kestrin::settings;

namespace {

// Every signal of the model, recorded in order as "name=value".
struct Recorder {
    // The connections capture `this` and have no context object, so they are not cut when the
    // recorder goes away. A recorder must stay where it was built, and the model must not signal
    // after the recorder is destroyed.
    explicit Recorder(OptionsModel& o)
    {
        // Enum values are recorded as their numbers, so renumbering an enum changes the strings a
        // test has to expect.
        QObject::connect(&o, &OptionsModel::gameStyleChanged, [this](GameStyle s) { add("style", int(s)); });
        QObject::connect(&o, &OptionsModel::sendModeChanged, [this](SendMode m) { add("send", int(m)); });
        QObject::connect(&o, &OptionsModel::helpSwitchChanged, [this](HelpSwitch h) { add("help", int(h)); });
        QObject::connect(&o, &OptionsModel::scanChanged, [this](bool on) { add("scan", on); });
        QObject::connect(&o, &OptionsModel::sleepChanged, [this](bool on) { add("sleep", on); });
        QObject::connect(&o, &OptionsModel::autoPopupChanged, [this](bool on) { add("popup", on); });
        QObject::connect(&o, &OptionsModel::opponentAddressChanged,
                         [this](const QString& a) { changes << QStringLiteral("address=") + a; });
    }
    // A bool arrives here as an int, so switching the scan on is recorded as "scan=1".
    void add(const char* what, int value) { changes << QString::fromLatin1(what) + u'=' + QString::number(value); }
    // Taking the list also empties it, so a second call returns only what changed since the first.
    QStringList take() { return std::exchange(changes, {}); }
    QStringList changes;
};

}  // namespace

TEST(OptionsModel, StartsAsThePaneWasDesigned)
{
    const OptionsModel o;
    EXPECT_EQ(o.gameStyle(), GameStyle::Mail);
    EXPECT_TRUE(o.isMailGame());
    EXPECT_EQ(o.sendMode(), SendMode::None);
    EXPECT_FALSE(o.autoMail());
    EXPECT_EQ(o.helpSwitch(), HelpSwitch::On);
    EXPECT_TRUE(o.helpOn());
    EXPECT_FALSE(o.scan() || o.sleep() || o.autoPopup());
    EXPECT_TRUE(o.opponentAddress().isEmpty());
}

TEST(OptionsModel, EachChangeIsToldOnceAndASameValueNotAtAll)
{
    OptionsModel o;
    Recorder r(o);
    o.setGameStyle(GameStyle::Local);
    o.setGameStyle(GameStyle::Local);
    o.setSendMode(SendMode::Manual);
    o.setHelpSwitch(HelpSwitch::On);  // already On
    o.setHelpSwitch(HelpSwitch::Off);
    o.setScan(true);
    o.setScan(true);
    o.setSleep(true);
    o.setAutoPopup(false);  // already clear
    o.setAutoPopup(true);
    o.setOpponentAddress(QStringLiteral("bob@example.org"));
    o.setOpponentAddress(QStringLiteral("bob@example.org"));
    // Clearing the address is a change like any other and is recorded as "address=" with nothing
    // after it.
    o.setOpponentAddress(QString());
    // The whole list is compared, so an extra, missing or reordered signal fails. Thirteen setter
    // calls leave eight entries, because five of them set the value already held.
    EXPECT_EQ(r.take(), (QStringList{"style=1", "send=2", "help=2", "scan=1", "sleep=1", "popup=1",
                                     "address=bob@example.org", "address="}));
    EXPECT_EQ(o.gameStyle(), GameStyle::Local);
    EXPECT_FALSE(o.isMailGame());
    EXPECT_FALSE(o.helpOn());
}

// Start-up sets "Auto" and help "On" from a stored true/false: false takes the choice back,
// which leaves neither only when the other button was not chosen.
TEST(OptionsModel, AStoredFalseTakesBackOnlyItsOwnChoice)
{
    struct Case {
        SendMode before;
        bool stored;
        SendMode after;
    };
    const Case cases[] = {
        {SendMode::None, true, SendMode::Auto},  {SendMode::Manual, true, SendMode::Auto},
        {SendMode::Auto, false, SendMode::None}, {SendMode::Manual, false, SendMode::Manual},
        {SendMode::None, false, SendMode::None},
    };
    for (const Case& c : cases) {
        // The trace number packs both inputs: Manual (2) with a stored false shows as 20, with a
        // stored true as 21.
        SCOPED_TRACE(int(c.before) * 10 + int(c.stored));
        OptionsModel o;
        o.setSendMode(c.before);
        // The cast relies on both enums numbering their states alike: Manual and Off are both 2,
        // so a stored false must leave either one alone.
        o.setHelpSwitch(HelpSwitch(int(c.before)));  // the same three states in the help group
        o.chooseAuto(c.stored);
        o.chooseHelpOn(c.stored);
        EXPECT_EQ(o.sendMode(), c.after);
        EXPECT_EQ(int(o.helpSwitch()), int(c.after));
    }
}

TEST(OptionsModel, AnyStyleNumberSelectsOneOfTheThreeStyles)
{
    EXPECT_EQ(OptionsModel::styleFor(0), GameStyle::Mail);
    EXPECT_EQ(OptionsModel::styleFor(1), GameStyle::Local);
    // 256 and -1 guard against narrowing: cut to eight bits, 256 would become 0 and select Mail.
    for (const int n : {2, 3, 7, 255, 256, -1})
        EXPECT_EQ(OptionsModel::styleFor(n), GameStyle::SinglePlayer) << n;
}

TEST(OptionsModelLevel, ChangesAreSignalledOnce)
{
    OptionsModel o;
    std::vector<ComputerLevel> seen;
    QObject::connect(&o, &OptionsModel::computerLevelChanged, [&seen](ComputerLevel l) { seen.push_back(l); });
    // Classic is expected to give no signal, which also pins it as the level a new model starts
    // with.
    o.setComputerLevel(ComputerLevel::Classic);
    o.setComputerLevel(ComputerLevel::Strongest);
    o.setComputerLevel(ComputerLevel::Strongest);
    o.setComputerLevel(ComputerLevel::Sound);
    EXPECT_EQ(seen, (std::vector<ComputerLevel>{ComputerLevel::Strongest, ComputerLevel::Sound}));
}
