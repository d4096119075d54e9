#pragma once
/// The one route from the program to its settings store: every read at start, the writes of
/// the options pane's close and of the exit, the mail account, the challenges already answered
/// and the saved-game file type.

#include <settings/HandledChallenges.h>
#include <settings/MailAccountStore.h>
#include <settings/StoredValue.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <QString>

namespace hivekeep {
class Control;
}

namespace kestrin::settings {

class OptionsModel;
enum class ComputerLevel : uint8_t;
enum class GameStyle : uint8_t;

/// Every setting as start-up reads it, each read by itself, in start-up's order. An empty
/// optional means "leave the target as it was".
struct StoredSettings {
    std::optional<QString> saveFilePath;
    std::optional<bool> autoMail;
    std::optional<QString> name;
    std::optional<QString> lastOpponentEMail;
    std::optional<bool> helpText;
    std::optional<int> scan;
    std::optional<int> sleep;
    std::optional<int> autoPopup;
    std::optional<QString> currentGame;
    std::optional<uint8_t> gameStyle;
};

/// Over the program's one settings control ("Hivekeep.Registry"), which it creates and owns.
/// Writes that do not take are not reported: the store keeps its old value and the program
/// goes on.
class SettingsStore {
public:
    SettingsStore();
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    /// The folder of the player's store file: one running program per folder.
    static QString folder();

    StoredSettings readAll();

    /// Whether the store holds none of the settings start-up reads: the program's first start
    /// for this player.
    bool firstStart();
    /// Whether the store keeps a mail account that can sign on: one of the desktop's, or an
    /// address with both servers and a user name (under "SOFTWARE\Ambrel\Kestrin'\Mail").
    bool mailAccountSetUp();
    /// The mail account, over the same control.
    MailAccountStore& mailAccount() { return *m_mailAccount; }
    /// The challenges already accepted or declined, over the same control.
    HandledChallenges& handledChallenges() { return *m_handledChallenges; }

    /// The pane's close: "AutoMail", "LastOpponentEMail", "HelpText", "Scan", "Sleep",
    /// "Auto-Popup", then "GameStyle" (the selected style), in that order.
    void writePaneClose(const OptionsModel& options);
    /// The exit: "SaveFilePath", "AutoMail", "Name", "LastOpponentEMail", "HelpText", "Scan",
    /// "Sleep", "Auto-Popup", "GameStyle", in that order.
    void writeAtExit(const QString& saveFilePath, const QString& userName, const OptionsModel& options);
    /// "CurrentGame": the start time of the game waiting for the opponent, or empty.
    void writeCurrentGame(const QString& startTime);
    /// One number setting by name (sending writes "AutoMail" 0 when mail fails).
    void writeNumber(const QString& valueName, int32_t number);

    /// "ComputerLevel", kept apart from the pane's and the exit's writes: it is written when the
    /// player picks a level and read back on its own, so a store without it plays Classic.
    void writeComputerLevel(ComputerLevel level);
    std::optional<ComputerLevel> readComputerLevel();

    /// The saved-game file type under HKEY_CLASSES_ROOT, for the program file `programFile`.
    void writeFileType(const std::string& programFile);

private:
    Stored read(const char* valueName);
    void putText(const char* valueName, const QString& text);
    void putNumber(const char* valueName, int32_t number);
    /// The options both the pane and the exit write after the sending mode, in their order.
    void writeOptionsAfterSending(const OptionsModel& options);

    std::unique_ptr<hivekeep::Control> m_control;
    std::unique_ptr<MailAccountStore> m_mailAccount;
    std::unique_ptr<HandledChallenges> m_handledChallenges;
};

/// Start-up's reads applied to the options, in start-up's order: each read that converted
/// sets its option, the others leave theirs as they were. The style selection follows
/// `gameStyle`, the style the program runs with once the reads are done.
void applyStartupReads(const StoredSettings& read, uint8_t gameStyle, OptionsModel& options);

/// The options of a first start, so that the first game leads somewhere: moves are mailed
/// ("Auto") when a mail account is set up, else sent by hand ("Manual"); the inbox is scanned
/// for replies; the help shows. The style is Mail with an account, else Single Player, which
/// plays at once. Returns the style chosen.
GameStyle applyFirstStartDefaults(bool mailAccountSetUp, OptionsModel& options);

}  // namespace kestrin::settings
