#pragma once
#include "game/GameModel.h"
#include "game/TrayAnimation.h"
#include "window/app/MainControls.h"
#include "window/dialogs/Prompt.h"

#include <hivekeep/Control.h>
#include <settings/OptionsModel.h>
#include <settings/SettingsStore.h>

#include <QPixmap>
#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kestrin::window {

class BoardView;
class IconHolder;
class IconTray;
class IntervalTimer;
class LclNewGame;
class NewGame;
class NewGame2;
class TheOptions;
namespace scan {
class GameReplyScan;
class ReplyScan;
}

/// The main window: the board view, its controls and the game's flows (a move, the win check,
/// the load). It holds the game model, the tray icon, and the program's other windows.
class TheGame : public QWidget {
    Q_OBJECT
public:
    /// `prompt` answers every message and input box; null gives the real dialogs.
    explicit TheGame(std::unique_ptr<Prompt> prompt = nullptr);
    ~TheGame() override;

    /// The window's controls.
    const MainControls& controls() const { return m_controls; }
    /// controls().optionsStrip, by the name the options pane's open action still uses.
    QLabel* Pic_Opt() const { return m_controls.optionsStrip; }
    IntervalTimer* Tim_SlpIco() const { return m_timSlpIco; }
    IntervalTimer* Tim_WaitIco() const { return m_timWaitIco; }
    IconTray& IcoTry() const { return *m_icoTry; }

    // --- the program's other windows ---
    TheOptions& options() const { return *m_options; }
    IconHolder& iconHolder() const { return *m_iconHolder; }
    NewGame2& newGame2() const { return *m_newGame2; }
    /// The new-game dialogs of Local and Mail games.
    LclNewGame& lclNewGame() const { return *m_lclNewGame; }
    NewGame& newGame() const { return *m_newGame; }
    /// The settings control, the program's one "Hivekeep.Registry".
    hivekeep::Control& Reg1() { return m_reg1; }
    /// The program's settings over Reg1: every read and write of the store goes through here.
    settings::SettingsStore& settingsStore() { return m_settingsStore; }
    /// The options the pane edits; everything else reads them here.
    settings::OptionsModel& optionsModel() { return m_optionsModel; }
    const settings::OptionsModel& optionsModel() const { return m_optionsModel; }
    /// The help balloon; null until there is one.
    QWidget* helpForm() const { return m_helpForm; }
    void setHelpForm(QWidget* form) { m_helpForm = form; }
    Prompt& prompt() const { return *m_prompt; }
    /// The wait for the opponent's reply to a mailed move.
    scan::ReplyScan& replyScan() const;

    // --- the game ---
    game::GameModel& model() { return m_model; }
    const game::GameModel& model() const { return m_model; }
    /// The tag of the main window: the help code last shown, or empty.
    QString LastHelpCode() const;
    void setLastHelpCode(const QString& code);

    // --- the game's flows ---
    /// The click of a cell.
    void Blue_Click(int index);
    /// The hover ring has come to another cell: the context help is put away.
    void Blue_MouseMove(int index);
    /// Places a stone of the player to move, checks for a win, saves and hands the game on.
    void MakeMove(int16_t index);
    /// Shows the end of a won game: the result text, Load disabled, the game-over tray icon.
    void CheckForWinner();
    /// The click of Btn_LoadGame: rebuilds the board and the state from the game file.
    void Btn_LoadGame_Click();
    /// Mails the game file to the opponent; 1 asks the caller to call again.
    int SendGameByMail();
    /// The computer's answer in a Single Player game; set by the computer opponent.
    void setComputerMove(std::function<void()> move) { m_computerMove = std::move(move); }

    /// The first move's personal message: the text typed into the Mail new-game dialog, or
    /// nothing when the player did not type one there. Set by that dialog.
    void setPersonalMessage(std::function<std::optional<QString>()> message)
    {
        m_personalMessage = std::move(message);
    }
    /// Writes a number setting of the program (for example "AutoMail"); set by the settings
    /// store. Until then nothing is written.
    void setNumberSettingWriter(std::function<void(const QString&, int32_t)> writer)
    {
        m_writeNumberSetting = std::move(writer);
    }

    /// Presses a button from code: runs its click unless the button itself is disabled.
    void press(QPushButton* button);

    // --- tray animations ---
    void Tim_SlpIco_Timer();
    void Tim_WaitIco_Timer();
    /// Next frame of the scanning lens (0..4); reports and returns 0 for a frame above 4.
    int AnimateScanIcon(int current);
    game::SleepAnimation& sleepAnimation() { return m_sleepAnimation; }
    game::WaitAnimation& waitAnimation() { return m_waitAnimation; }

    /// The start of the program: the file type, the holder window and the tray icon, every
    /// setting, the help texts, then the game file named on the command line (empty: none) or
    /// the offer to resume the waiting game. Shows the window at its end unless it sleeps.
    void startUp(const QString& commandLine);
    /// The same, given the program's arguments: more than one, or one that is no game file, is
    /// reported and start-up goes on.
    void startUpWithArguments(const QStringList& arguments);

    // --- start-up, exit and context help ---
    /// Set once the first activation has placed the window; while set, activation leaves it.
    bool WindowPlaced = false;
    /// Set to 1 each time the exit step returns without ending the program; never cleared.
    int16_t ExitCancelled = 0;
    /// Help texts by help code (0..100), filled by start-up.
    std::array<QString, 101> HelpTexts;
    /// The exit step, the click of Btn_Exit: confirms, writes the settings, signs off mail and
    /// ends the program, or returns with ExitCancelled set.
    void Btn_Exit_Click();
    /// Shows the help text of `code` below the window while help is "On".
    void ShowContextHelp(uint8_t code);
    /// The activation handler: places the window the first time, then hands the focus on.
    void Form_Activate();
    /// How the program ends once the exit step decides to; tests put a recorder here.
    void setProgramEnd(std::function<void()> end) { m_programEnd = std::move(end); }
    /// Ends the program at once: used by the exit step only.
    void endProgram();
    /// Whether the exit step has ended the program.
    bool programEnded() const { return m_programEnded; }
    /// The default game file: the documents folder (else home) followed by "/Kestrin.kgm".
    static QString defaultSavePath();

private:
    void buildControls();
    void invalidFileMessage();

    std::unique_ptr<Prompt> m_prompt;
    game::GameModel m_model;
    settings::OptionsModel m_optionsModel;   // outlives the pane that shows it
    MainControls m_controls;
    IntervalTimer* m_timSlpIco = nullptr;
    IntervalTimer* m_timWaitIco = nullptr;
    IconTray* m_icoTry = nullptr;
    std::unique_ptr<IconHolder> m_iconHolder;
    std::unique_ptr<TheOptions> m_options;
    std::unique_ptr<NewGame2> m_newGame2;
    std::unique_ptr<LclNewGame> m_lclNewGame;
    std::unique_ptr<NewGame> m_newGame;
    hivekeep::Control m_reg1;
    settings::SettingsStore m_settingsStore{m_reg1};
    QWidget* m_helpForm = nullptr;
    std::function<void()> m_programEnd;
    bool m_programEnded = false;
    std::function<void()> m_computerMove;
    std::function<std::optional<QString>()> m_personalMessage;
    std::function<void(const QString&, int32_t)> m_writeNumberSetting;
    game::SleepAnimation m_sleepAnimation;
    game::WaitAnimation m_waitAnimation;
    std::unique_ptr<scan::GameReplyScan> m_replyScan;   // last: it uses the window's parts
};

}  // namespace kestrin::window
