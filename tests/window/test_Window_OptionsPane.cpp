// The options pane through the real window: the repair of empty groups when it opens, the
// enable rules of its handlers, and the seven values its close writes, read back from a real
// store in a temporary $XDG_CONFIG_HOME.
#include "PlayFixture.h"
#include "window/help/ContextHelp.h"
#include "window/help/HelpBalloon.h"

#include <hivekeep/Registry.h>

#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>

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
    click(game().controls().optionsButton);
    EXPECT_TRUE(options().isOpen());
    EXPECT_TRUE(options().isVisible());
    EXPECT_TRUE(game().controls().optionsStrip->isVisible());
    EXPECT_TRUE(options().aboutAnimating());
    QApplication::processEvents();  // its activation overlaps the board's right edge
    EXPECT_EQ(options().pos(), QPoint(40 + 484 - 8, 30));
    click(game().controls().optionsButton);
    EXPECT_FALSE(options().isOpen());
    EXPECT_FALSE(options().isVisible());
    EXPECT_FALSE(game().controls().optionsStrip->isVisible());
    EXPECT_TRUE(options().aboutAnimating());
}

// Most starts never open the pane: its controls are made as it first opens, and wired then as
// the window wires its own. The switch of help works on the balloon with no pane made.
TEST_F(OptionsPaneTest, ItsControlsAreMadeAsItFirstOpensAndWiredThen)
{
    game().flows().help->balloon().show();
    model().setHelpSwitch(settings::HelpSwitch::Off);
    EXPECT_FALSE(game().flows().help->balloon().isVisible());
    EXPECT_FALSE(options().hasControls());

    click(game().controls().optionsButton);
    ASSERT_TRUE(options().hasControls());
    const OptionsControls& o = options().controls();
    EXPECT_TRUE(o.helpSwitchButtons[1]->isChecked());
    EXPECT_EQ(game().flows().help->codeOf(o.scanBox), 24);
    EXPECT_EQ(o.scanBox->accessibleDescription(), helpTextTable()[24]);
    EXPECT_EQ(o.addressCaption->buddy(), o.opponentAddressEdit);
    EXPECT_TRUE(options().actions().contains(game().controls().actions.exit));
}

TEST_F(OptionsPaneTest, OpeningRepairsEmptyGroups)
{
    // Neither On nor Off: Off is chosen, the help goes away, Auto/Manual stay as they are.
    model().chooseHelpOn(false);  // as start-up leaves it when help was stored off
    game().controls().helpStrip->show();
    click(game().controls().optionsButton);
    EXPECT_TRUE(options().controls().helpSwitchButtons[1]->isChecked());
    EXPECT_FALSE(game().controls().helpStrip->isVisible());
    EXPECT_FALSE(options().controls().sendModeButtons[0]->isChecked());
    EXPECT_FALSE(options().controls().sendModeButtons[1]->isChecked());
    click(game().controls().optionsButton);

    // On, and neither Auto nor Manual: Auto is chosen, which opens the address box.
    click(game().controls().optionsButton);
    click(options().controls().helpSwitchButtons[0]);
    click(game().controls().optionsButton);
    click(game().controls().optionsButton);
    EXPECT_TRUE(options().controls().sendModeButtons[0]->isChecked());
    EXPECT_TRUE(ownEnabled(options().controls().opponentAddressEdit));
    EXPECT_TRUE(ownEnabled(options().controls().addressCaption));
}

TEST_F(OptionsPaneTest, TheGameStyleSendModeAndScanDecideWhatCanBeChanged)
{
    openPane();
    click(options().controls().gameStyleButtons[0]);
    click(options().controls().sendModeButtons[1]);
    EXPECT_FALSE(ownEnabled(options().controls().opponentAddressEdit));
    click(options().controls().sendModeButtons[0]);
    EXPECT_TRUE(ownEnabled(options().controls().opponentAddressEdit));
    EXPECT_TRUE(ownEnabled(options().controls().addressCaption));
    tick(options().controls().scanBox, true);
    EXPECT_TRUE(ownEnabled(options().controls().sleepBox));
    EXPECT_TRUE(ownEnabled(options().controls().autoPopUpBox));
    tick(options().controls().sleepBox, true);

    // Local and Single Player have no mail: everything about it is shut, the ticks stay.
    for (int style : {1, 2}) {
        click(options().controls().gameStyleButtons[style]);
        for (QWidget* w : std::initializer_list<QWidget*>{
                 options().controls().mailingFrame, options().controls().sendFrame, options().controls().scanBox,
                 options().controls().sleepBox, options().controls().autoPopUpBox,
                 options().controls().sendModeButtons[0], options().controls().sendModeButtons[1],
                 options().controls().opponentAddressEdit, options().controls().addressCaption})
            EXPECT_FALSE(ownEnabled(w)) << w->objectName().toStdString() << " in style " << style;
        EXPECT_TRUE(options().controls().scanBox->isChecked());
        EXPECT_TRUE(options().controls().sleepBox->isChecked());
    }

    // Back to Mail with Manual: the address stays shut; Scan's ticks open Sleep and Pop-up.
    click(options().controls().gameStyleButtons[0]);
    click(options().controls().sendModeButtons[1]);
    click(options().controls().gameStyleButtons[1]);
    click(options().controls().gameStyleButtons[0]);
    EXPECT_FALSE(ownEnabled(options().controls().opponentAddressEdit));
    EXPECT_FALSE(ownEnabled(options().controls().addressCaption));
    EXPECT_TRUE(options().controls().mailingFrame->isEnabled());
    EXPECT_TRUE(options().controls().sleepBox->isEnabled());

    // Clearing Scan shuts Sleep and Pop-up but keeps their ticks.
    tick(options().controls().scanBox, false);
    EXPECT_FALSE(ownEnabled(options().controls().sleepBox));
    EXPECT_FALSE(ownEnabled(options().controls().autoPopUpBox));
    EXPECT_TRUE(options().controls().sleepBox->isChecked());
}

TEST_F(OptionsPaneTest, ClosingWritesTheSevenValues)
{
    openPane();
    click(options().controls().helpSwitchButtons[1]);
    click(options().controls().gameStyleButtons[0]);
    click(options().controls().sendModeButtons[0]);
    options().controls().opponentAddressEdit->setText(QStringLiteral("bob@example.org"));
    tick(options().controls().scanBox, true);
    tick(options().controls().autoPopUpBox, true);
    click(options().controls().gameStyleButtons[1]);  // the ticks are written though Local shuts them
    closePane();

    const std::map<std::string, hivekeep::Variant> expected = {
        {"AutoMail", n(-1)}, {"LastOpponentEMail", hivekeep::Variant(std::string("bob@example.org"))},
        {"HelpText", n(0)},  {"Scan", n(1)},
        {"Sleep", n(0)},     {"Auto-Popup", n(1)},
        {"GameStyle", n(1)},
    };
    EXPECT_EQ(stored(), expected);
    EXPECT_EQ(int(game().model().style()), 1);
    EXPECT_FALSE(ownEnabled(options().controls().scanBox));

    // Twice more without a change writes the same seven values again.
    hivekeep::Registry().removeKey(hivekeep::RootKeys::HKEY_CURRENT_USER, settings::kKeyPath);
    ASSERT_TRUE(stored().empty());
    click(game().controls().optionsButton);
    click(game().controls().optionsButton);
    EXPECT_EQ(stored(), expected);

    // Single Player is stored as 2, and start-up reads it back as the pane wrote it.
    openPane();
    click(options().controls().gameStyleButtons[2]);
    click(options().controls().helpSwitchButtons[0]);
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
    game().controls().filePath->setText(filePath());
    game().show();

    chooseStyle(2);
    EXPECT_FALSE(options().isOpen());
    EXPECT_FALSE(options().isVisible());
    EXPECT_EQ(int(game().model().style()), 2);
    click(game().controls().newButton);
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
    EXPECT_TRUE(options().controls().sendModeButtons[0]->isChecked());
    EXPECT_TRUE(ownEnabled(options().controls().opponentAddressEdit));
    model().setOpponentAddress(QStringLiteral("carl@example.org"));
    EXPECT_EQ(options().controls().opponentAddressEdit->text(), QStringLiteral("carl@example.org"));
    model().setScan(true);
    EXPECT_TRUE(options().controls().scanBox->isChecked());
    EXPECT_TRUE(ownEnabled(options().controls().sleepBox));

    model().setSendMode(SendMode::Manual);
    EXPECT_TRUE(options().controls().sendModeButtons[1]->isChecked());
    EXPECT_FALSE(options().controls().sendModeButtons[0]->isChecked());
    EXPECT_FALSE(ownEnabled(options().controls().opponentAddressEdit));

    model().setGameStyle(GameStyle::SinglePlayer);
    EXPECT_TRUE(options().controls().gameStyleButtons[2]->isChecked());
    EXPECT_FALSE(options().controls().gameStyleButtons[0]->isChecked());
    EXPECT_FALSE(ownEnabled(options().controls().mailingFrame));

    // The style always has a choice: unticking it from code leaves it chosen.
    options().controls().gameStyleButtons[2]->setChecked(false);
    EXPECT_TRUE(options().controls().gameStyleButtons[2]->isChecked());
    EXPECT_EQ(model().gameStyle(), GameStyle::SinglePlayer);

    // And what the player types reaches the options.
    options().controls().opponentAddressEdit->clear();
    model().setGameStyle(GameStyle::Mail);
    model().setSendMode(SendMode::Auto);
    click(options().controls().opponentAddressEdit);
    type(options().controls().opponentAddressEdit, QStringLiteral("dee@x.org"));
    EXPECT_EQ(model().opponentAddress(), QStringLiteral("dee@x.org"));
    closePane();
    EXPECT_EQ(stored()["LastOpponentEMail"], hivekeep::Variant(std::string("dee@x.org")));
}
