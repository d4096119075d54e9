// The options pane through the real window: the repair of empty groups when it opens, the
// enable rules of its handlers, and the seven values its close writes, read back from a real
// store in a temporary $XDG_CONFIG_HOME.
#include "Controls.h"
#include "PlayFixture.h"
#include "window/help/ContextHelp.h"
#include "window/help/HelpBalloon.h"

#include <hivekeep/Registry.h>

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <map>

using namespace kestrin;
using namespace kestrin::window;
using namespace kestrin::window::testing;

namespace {

// The widget's own Enabled flag, apart from a disabled frame around it.
bool ownEnabled(const QWidget* w) { return !w->testAttribute(Qt::WA_ForceDisabled); }

class OptionsPaneTest : public PlayFixture {
protected:
    // Everything under the settings key, read straight from the store.
    std::map<std::string, hivekeep::Variant> stored()
    {
        hivekeep::Registry reg;
        hivekeep::KeyListing listing;
        reg.list(hivekeep::RootKeys::HKEY_CURRENT_USER, settings::kKeyPath, listing);
        std::map<std::string, hivekeep::Variant> out;
        for (const auto& v : listing.values)
            out[v.name] = reg.GetSetting(hivekeep::RootKeys::HKEY_CURRENT_USER, settings::kKeyPath, v.name);
        return out;
    }
    void tick(QCheckBox* box, bool on)
    {
        if (box->isChecked() != on)
            click(box);
    }
};

hivekeep::Variant n(int32_t v) { return hivekeep::Variant(v); }

}  // namespace

TEST_F(OptionsPaneTest, OpensBesideTheBoardAndClosesOnTheSecondPress)
{
    game().move(40, 30);
    EXPECT_FALSE(options().aboutAnimating());
    click(&control<QPushButton>(game(), "Btn_Options"));
    EXPECT_TRUE(options().isOpen());
    EXPECT_TRUE(options().isVisible());
    EXPECT_TRUE(control<QLabel>(game(), "Pic_Opt").isVisible());
    EXPECT_TRUE(options().aboutAnimating());
    QApplication::processEvents();  // its activation overlaps the board's right edge
    EXPECT_EQ(options().pos(), QPoint(40 + 484 - 8, 30));
    click(&control<QPushButton>(game(), "Btn_Options"));
    EXPECT_FALSE(options().isOpen());
    EXPECT_FALSE(options().isVisible());
    EXPECT_FALSE(control<QLabel>(game(), "Pic_Opt").isVisible());
    EXPECT_TRUE(options().aboutAnimating());
}

// Most starts never open the pane: its controls are made as it first opens, and wired then as
// the window wires its own. The switch of help works on the balloon with no pane made.
TEST_F(OptionsPaneTest, ItsControlsAreMadeAsItFirstOpensAndWiredThen)
{
    game().contextHelp().balloon().show();
    model().setHelpSwitch(settings::HelpSwitch::Off);
    EXPECT_FALSE(game().contextHelp().balloon().isVisible());
    EXPECT_FALSE(options().hasControls());

    click(&control<QPushButton>(game(), "Btn_Options"));
    ASSERT_TRUE(options().hasControls());
    EXPECT_TRUE(control<QRadioButton>(options(), "OptSet2(1)").isChecked());
    EXPECT_EQ(game().contextHelp().codeOf(&control<QCheckBox>(options(), "Chk_Scan")), 24);
    EXPECT_EQ(control<QCheckBox>(options(), "Chk_Scan").accessibleDescription(), helpTextTable()[24]);
    EXPECT_EQ(control<QLabel>(options(), "Label3").buddy(), &control<QLineEdit>(options(), "Txt_Email"));
    EXPECT_TRUE(options().actions().contains(&control<QAction>(game(), "actExit")));
}

TEST_F(OptionsPaneTest, OpeningRepairsEmptyGroups)
{
    // Neither On nor Off: Off is chosen, the help goes away, Auto/Manual stay as they are.
    model().chooseHelpOn(false);  // as start-up leaves it when help was stored off
    control<QLabel>(game(), "Pic_Hlp").show();
    click(&control<QPushButton>(game(), "Btn_Options"));
    EXPECT_TRUE(control<QRadioButton>(options(), "OptSet2(1)").isChecked());
    EXPECT_FALSE(control<QLabel>(game(), "Pic_Hlp").isVisible());
    EXPECT_FALSE(control<QRadioButton>(options(), "OptSet1(0)").isChecked());
    EXPECT_FALSE(control<QRadioButton>(options(), "OptSet1(1)").isChecked());
    click(&control<QPushButton>(game(), "Btn_Options"));

    // On, and neither Auto nor Manual: Auto is chosen, which opens the address box.
    click(&control<QPushButton>(game(), "Btn_Options"));
    click(&control<QRadioButton>(options(), "OptSet2(0)"));
    click(&control<QPushButton>(game(), "Btn_Options"));
    click(&control<QPushButton>(game(), "Btn_Options"));
    EXPECT_TRUE(control<QRadioButton>(options(), "OptSet1(0)").isChecked());
    EXPECT_TRUE(ownEnabled(&control<QLineEdit>(options(), "Txt_Email")));
    EXPECT_TRUE(ownEnabled(&control<QLabel>(options(), "Label3")));
}

TEST_F(OptionsPaneTest, TheGameStyleSendModeAndScanDecideWhatCanBeChanged)
{
    openPane();
    click(&control<QRadioButton>(options(), "OptSet4(0)"));
    click(&control<QRadioButton>(options(), "OptSet1(1)"));
    EXPECT_FALSE(ownEnabled(&control<QLineEdit>(options(), "Txt_Email")));
    click(&control<QRadioButton>(options(), "OptSet1(0)"));
    EXPECT_TRUE(ownEnabled(&control<QLineEdit>(options(), "Txt_Email")));
    EXPECT_TRUE(ownEnabled(&control<QLabel>(options(), "Label3")));
    tick(&control<QCheckBox>(options(), "Chk_Scan"), true);
    EXPECT_TRUE(ownEnabled(&control<QCheckBox>(options(), "Chk_Slp")));
    EXPECT_TRUE(ownEnabled(&control<QCheckBox>(options(), "Chk_APop")));
    tick(&control<QCheckBox>(options(), "Chk_Slp"), true);

    // Local and Single Player have no mail: everything about it is shut, the ticks stay.
    for (int style : {1, 2}) {
        click(&optionButton(options(), "OptSet4", style));
        for (const char* name :
             {"Frame3", "Frame2", "Chk_Scan", "Chk_Slp", "Chk_APop", "OptSet1(0)", "OptSet1(1)", "Txt_Email", "Label3"})
            EXPECT_FALSE(ownEnabled(&control<QWidget>(options(), name))) << name << " in style " << style;
        EXPECT_TRUE(control<QCheckBox>(options(), "Chk_Scan").isChecked());
        EXPECT_TRUE(control<QCheckBox>(options(), "Chk_Slp").isChecked());
    }

    // Back to Mail with Manual: the address stays shut; Scan's ticks open Sleep and Pop-up.
    click(&control<QRadioButton>(options(), "OptSet4(0)"));
    click(&control<QRadioButton>(options(), "OptSet1(1)"));
    click(&control<QRadioButton>(options(), "OptSet4(1)"));
    click(&control<QRadioButton>(options(), "OptSet4(0)"));
    EXPECT_FALSE(ownEnabled(&control<QLineEdit>(options(), "Txt_Email")));
    EXPECT_FALSE(ownEnabled(&control<QLabel>(options(), "Label3")));
    EXPECT_TRUE(control<QGroupBox>(options(), "Frame3").isEnabled());
    EXPECT_TRUE(control<QCheckBox>(options(), "Chk_Slp").isEnabled());

    // Clearing Scan shuts Sleep and Pop-up but keeps their ticks.
    tick(&control<QCheckBox>(options(), "Chk_Scan"), false);
    EXPECT_FALSE(ownEnabled(&control<QCheckBox>(options(), "Chk_Slp")));
    EXPECT_FALSE(ownEnabled(&control<QCheckBox>(options(), "Chk_APop")));
    EXPECT_TRUE(control<QCheckBox>(options(), "Chk_Slp").isChecked());
}

TEST_F(OptionsPaneTest, ClosingWritesTheSevenValues)
{
    openPane();
    click(&control<QRadioButton>(options(), "OptSet2(1)"));
    click(&control<QRadioButton>(options(), "OptSet4(0)"));
    click(&control<QRadioButton>(options(), "OptSet1(0)"));
    control<QLineEdit>(options(), "Txt_Email").setText(QStringLiteral("bob@example.org"));
    tick(&control<QCheckBox>(options(), "Chk_Scan"), true);
    tick(&control<QCheckBox>(options(), "Chk_APop"), true);
    click(&control<QRadioButton>(options(), "OptSet4(1)"));  // the ticks are written though Local shuts them
    closePane();

    const std::map<std::string, hivekeep::Variant> expected = {
        {"AutoMail", n(-1)}, {"LastOpponentEMail", hivekeep::Variant(std::string("bob@example.org"))},
        {"HelpText", n(0)},  {"Scan", n(1)},
        {"Sleep", n(0)},     {"Auto-Popup", n(1)},
        {"GameStyle", n(1)},
    };
    EXPECT_EQ(stored(), expected);
    EXPECT_EQ(int(game().model().style()), 1);
    EXPECT_FALSE(ownEnabled(&control<QCheckBox>(options(), "Chk_Scan")));

    // Twice more without a change writes the same seven values again.
    hivekeep::Registry().removeKey(hivekeep::RootKeys::HKEY_CURRENT_USER, settings::kKeyPath);
    ASSERT_TRUE(stored().empty());
    click(&control<QPushButton>(game(), "Btn_Options"));
    click(&control<QPushButton>(game(), "Btn_Options"));
    EXPECT_EQ(stored(), expected);

    // Single Player is stored as 2, and start-up reads it back as the pane wrote it.
    openPane();
    click(&control<QRadioButton>(options(), "OptSet4(2)"));
    click(&control<QRadioButton>(options(), "OptSet2(0)"));
    closePane();
    const auto s = game().settingsStore().readAll();
    EXPECT_EQ(s.gameStyle, 2);
    EXPECT_EQ(s.helpText, true);
    EXPECT_EQ(s.lastOpponentEMail, QStringLiteral("bob@example.org"));
    EXPECT_EQ(stored().size(), 7u);  // nothing but the pane's own values
}

TEST_F(OptionsPaneTest, AStoreThatCannotBeWrittenLeavesTheProgramRunning)
{
    // Built on a configuration folder that is a plain file: no store can be made there.
    m_game.reset();
    const QString blocker = m_dir.filePath(QStringLiteral("blocked"));
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    qputenv("XDG_CONFIG_HOME", blocker.toUtf8());
    m_game = std::make_unique<GameWindow>(std::make_unique<RecordingPrompt>());
    control<QLineEdit>(game(), "Txt_FilePath").setText(filePath());
    game().show();

    chooseStyle(2);
    EXPECT_FALSE(options().isOpen());
    EXPECT_FALSE(options().isVisible());
    EXPECT_EQ(int(game().model().style()), 2);
    click(&control<QPushButton>(game(), "Btn_New"));
    clickCell(44);
    EXPECT_EQ(file().cells[55], "20");  // the computer answered: the game goes on
}

// Options changed elsewhere (a load, a failed mail, the new-game dialogs) show in the pane at
// once and open or shut its controls as a click there would.
TEST_F(OptionsPaneTest, ChangesMadeElsewhereShowInThePaneAndRunItsRules)
{
    using kestrin::settings::GameStyle;
    using kestrin::settings::SendMode;
    openPane();
    model().setSendMode(SendMode::Auto);
    EXPECT_TRUE(control<QRadioButton>(options(), "OptSet1(0)").isChecked());
    EXPECT_TRUE(ownEnabled(&control<QLineEdit>(options(), "Txt_Email")));
    model().setOpponentAddress(QStringLiteral("carl@example.org"));
    EXPECT_EQ(control<QLineEdit>(options(), "Txt_Email").text(), QStringLiteral("carl@example.org"));
    model().setScan(true);
    EXPECT_TRUE(control<QCheckBox>(options(), "Chk_Scan").isChecked());
    EXPECT_TRUE(ownEnabled(&control<QCheckBox>(options(), "Chk_Slp")));

    model().setSendMode(SendMode::Manual);
    EXPECT_TRUE(control<QRadioButton>(options(), "OptSet1(1)").isChecked());
    EXPECT_FALSE(control<QRadioButton>(options(), "OptSet1(0)").isChecked());
    EXPECT_FALSE(ownEnabled(&control<QLineEdit>(options(), "Txt_Email")));

    model().setGameStyle(GameStyle::SinglePlayer);
    EXPECT_TRUE(control<QRadioButton>(options(), "OptSet4(2)").isChecked());
    EXPECT_FALSE(control<QRadioButton>(options(), "OptSet4(0)").isChecked());
    EXPECT_FALSE(ownEnabled(&control<QGroupBox>(options(), "Frame3")));

    // The style always has a choice: unticking it from code leaves it chosen.
    control<QRadioButton>(options(), "OptSet4(2)").setChecked(false);
    EXPECT_TRUE(control<QRadioButton>(options(), "OptSet4(2)").isChecked());
    EXPECT_EQ(model().gameStyle(), GameStyle::SinglePlayer);

    // And what the player types reaches the options.
    control<QLineEdit>(options(), "Txt_Email").clear();
    model().setGameStyle(GameStyle::Mail);
    model().setSendMode(SendMode::Auto);
    click(&control<QLineEdit>(options(), "Txt_Email"));
    type(&control<QLineEdit>(options(), "Txt_Email"), QStringLiteral("dee@x.org"));
    EXPECT_EQ(model().opponentAddress(), QStringLiteral("dee@x.org"));
    closePane();
    EXPECT_EQ(stored()["LastOpponentEMail"], hivekeep::Variant(std::string("dee@x.org")));
}
