// The options pane through the real window: the repair of empty groups when it opens, the
// enable rules of its handlers, and the seven values its close writes, read back from a real
// store in a temporary $XDG_CONFIG_HOME.
#include "PlayFixture.h"

#include "window/tray/IntervalTimer.h"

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

class OptionsPane : public PlayFixture {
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

TEST_F(OptionsPane, OpensBesideTheBoardAndClosesOnTheSecondPress)
{
    game().move(40, 30);
    click(game().Btn_Options());
    EXPECT_TRUE(options().isOpen());
    EXPECT_TRUE(options().isVisible());
    EXPECT_TRUE(game().Pic_Opt()->isVisible());
    EXPECT_TRUE(options().aboutAnimation()->isTicking());
    QApplication::processEvents();   // its activation overlaps the board's right edge
    EXPECT_EQ(options().pos(), QPoint(40 + 484 - 8, 30));
    click(game().Btn_Options());
    EXPECT_FALSE(options().isOpen());
    EXPECT_FALSE(options().isVisible());
    EXPECT_FALSE(game().Pic_Opt()->isVisible());
    EXPECT_TRUE(options().aboutAnimation()->isTicking());
}

TEST_F(OptionsPane, OpeningRepairsEmptyGroups)
{
    // Neither On nor Off: Off is chosen, the help goes away, Auto/Manual stay as they are.
    model().chooseHelpOn(false);   // as start-up leaves it when help was stored off
    game().Pic_Hlp()->show();
    click(game().Btn_Options());
    EXPECT_TRUE(options().helpSwitchButton(1)->isChecked());
    EXPECT_FALSE(game().Pic_Hlp()->isVisible());
    EXPECT_FALSE(options().sendModeButton(0)->isChecked());
    EXPECT_FALSE(options().sendModeButton(1)->isChecked());
    click(game().Btn_Options());

    // On, and neither Auto nor Manual: Auto is chosen, which opens the address box.
    click(game().Btn_Options());
    click(options().helpSwitchButton(0));
    click(game().Btn_Options());
    click(game().Btn_Options());
    EXPECT_TRUE(options().sendModeButton(0)->isChecked());
    EXPECT_TRUE(ownEnabled(options().opponentAddressEdit()));
    EXPECT_TRUE(ownEnabled(options().addressCaption()));
}

TEST_F(OptionsPane, TheGameStyleSendModeAndScanDecideWhatCanBeChanged)
{
    openPane();
    click(options().gameStyleButton(0));
    click(options().sendModeButton(1));
    EXPECT_FALSE(ownEnabled(options().opponentAddressEdit()));
    click(options().sendModeButton(0));
    EXPECT_TRUE(ownEnabled(options().opponentAddressEdit()));
    EXPECT_TRUE(ownEnabled(options().addressCaption()));
    tick(options().scanBox(), true);
    EXPECT_TRUE(ownEnabled(options().sleepBox()));
    EXPECT_TRUE(ownEnabled(options().autoPopUpBox()));
    tick(options().sleepBox(), true);

    // Local and Single Player have no mail: everything about it is shut, the ticks stay.
    for (int style : {1, 2}) {
        click(options().gameStyleButton(style));
        for (QWidget* w : std::initializer_list<QWidget*>{
                 options().mailingFrame(), options().sendFrame(), options().scanBox(), options().sleepBox(),
                 options().autoPopUpBox(), options().sendModeButton(0), options().sendModeButton(1), options().opponentAddressEdit(),
                 options().addressCaption()})
            EXPECT_FALSE(ownEnabled(w)) << w->objectName().toStdString() << " in style " << style;
        EXPECT_TRUE(options().scanBox()->isChecked());
        EXPECT_TRUE(options().sleepBox()->isChecked());
    }

    // Back to Mail with Manual: the address stays shut; Scan's ticks open Sleep and Pop-up.
    click(options().gameStyleButton(0));
    click(options().sendModeButton(1));
    click(options().gameStyleButton(1));
    click(options().gameStyleButton(0));
    EXPECT_FALSE(ownEnabled(options().opponentAddressEdit()));
    EXPECT_FALSE(ownEnabled(options().addressCaption()));
    EXPECT_TRUE(options().mailingFrame()->isEnabled());
    EXPECT_TRUE(options().sleepBox()->isEnabled());

    // Clearing Scan shuts Sleep and Pop-up but keeps their ticks.
    tick(options().scanBox(), false);
    EXPECT_FALSE(ownEnabled(options().sleepBox()));
    EXPECT_FALSE(ownEnabled(options().autoPopUpBox()));
    EXPECT_TRUE(options().sleepBox()->isChecked());
}

TEST_F(OptionsPane, ClosingWritesTheSevenValues)
{
    openPane();
    click(options().helpSwitchButton(1));
    click(options().gameStyleButton(0));
    click(options().sendModeButton(0));
    options().opponentAddressEdit()->setText(QStringLiteral("bob@example.org"));
    tick(options().scanBox(), true);
    tick(options().autoPopUpBox(), true);
    click(options().gameStyleButton(1));   // the ticks are written though Local shuts them
    closePane();

    const std::map<std::string, hivekeep::Variant> expected = {
        {"AutoMail", n(-1)}, {"LastOpponentEMail", hivekeep::Variant(std::string("bob@example.org"))},
        {"HelpText", n(0)},  {"Scan", n(1)},
        {"Sleep", n(0)},     {"Auto-Popup", n(1)},
        {"GameStyle", n(1)},
    };
    EXPECT_EQ(stored(), expected);
    EXPECT_EQ(int(game().model().style()), 1);
    EXPECT_FALSE(ownEnabled(options().scanBox()));

    // Twice more without a change writes the same seven values again.
    hivekeep::Registry().removeKey(hivekeep::RootKeys::HKEY_CURRENT_USER, settings::kKeyPath);
    ASSERT_TRUE(stored().empty());
    click(game().Btn_Options());
    click(game().Btn_Options());
    EXPECT_EQ(stored(), expected);

    // Single Player is stored as 2, and start-up reads it back as the pane wrote it.
    openPane();
    click(options().gameStyleButton(2));
    click(options().helpSwitchButton(0));
    closePane();
    const auto s = game().settingsStore().readAll();
    EXPECT_EQ(s.gameStyle, 2);
    EXPECT_EQ(s.helpText, true);
    EXPECT_EQ(s.lastOpponentEMail, QStringLiteral("bob@example.org"));
    EXPECT_EQ(stored().size(), 7u);   // nothing but the pane's own values
}

TEST_F(OptionsPane, AStoreThatCannotBeWrittenLeavesTheProgramRunning)
{
    // Built on a configuration folder that is a plain file: no store can be made there.
    m_game.reset();
    const QString blocker = m_dir.filePath(QStringLiteral("blocked"));
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    qputenv("XDG_CONFIG_HOME", blocker.toUtf8());
    m_game = std::make_unique<TheGame>(std::make_unique<RecordingPrompt>());
    game().Txt_FilePath()->setText(filePath());
    game().show();

    chooseStyle(2);
    EXPECT_FALSE(options().isOpen());
    EXPECT_FALSE(options().isVisible());
    EXPECT_EQ(int(game().model().style()), 2);
    click(game().Btn_New());
    clickCell(44);
    EXPECT_EQ(file().cells[55], "20");   // the computer answered: the game goes on
}

// Options changed elsewhere (a load, a failed mail, the new-game dialogs) show in the pane at
// once and open or shut its controls as a click there would.
TEST_F(OptionsPane, ChangesMadeElsewhereShowInThePaneAndRunItsRules)
{
    using kestrin::settings::GameStyle;
    using kestrin::settings::SendMode;
    openPane();
    model().setSendMode(SendMode::Auto);
    EXPECT_TRUE(options().sendModeButton(0)->isChecked());
    EXPECT_TRUE(ownEnabled(options().opponentAddressEdit()));
    model().setOpponentAddress(QStringLiteral("carl@example.org"));
    EXPECT_EQ(options().opponentAddressEdit()->text(), QStringLiteral("carl@example.org"));
    model().setScan(true);
    EXPECT_TRUE(options().scanBox()->isChecked());
    EXPECT_TRUE(ownEnabled(options().sleepBox()));

    model().setSendMode(SendMode::Manual);
    EXPECT_TRUE(options().sendModeButton(1)->isChecked());
    EXPECT_FALSE(options().sendModeButton(0)->isChecked());
    EXPECT_FALSE(ownEnabled(options().opponentAddressEdit()));

    model().setGameStyle(GameStyle::SinglePlayer);
    EXPECT_TRUE(options().gameStyleButton(2)->isChecked());
    EXPECT_FALSE(options().gameStyleButton(0)->isChecked());
    EXPECT_FALSE(ownEnabled(options().mailingFrame()));

    // The style always has a choice: unticking it from code leaves it chosen.
    options().gameStyleButton(2)->setChecked(false);
    EXPECT_TRUE(options().gameStyleButton(2)->isChecked());
    EXPECT_EQ(model().gameStyle(), GameStyle::SinglePlayer);

    // And what the player types reaches the options.
    options().opponentAddressEdit()->clear();
    model().setGameStyle(GameStyle::Mail);
    model().setSendMode(SendMode::Auto);
    click(options().opponentAddressEdit());
    type(options().opponentAddressEdit(), QStringLiteral("dee@x.org"));
    EXPECT_EQ(model().opponentAddress(), QStringLiteral("dee@x.org"));
    closePane();
    EXPECT_EQ(stored()["LastOpponentEMail"], hivekeep::Variant(std::string("dee@x.org")));
}
