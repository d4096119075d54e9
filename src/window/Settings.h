#pragma once
/// The program's per-user settings in the store, kept through `Reg1`: their names, how each
/// stored value turns into what the window holds, and the writes of the options pane's close
/// and of the exit. Start-up reads, the pane's close and the exit all go through here.

#include <cstdint>
#include <optional>

#include <QString>

#include <hivekeep/Control.h>

namespace kestrin::window::settings {

/// The key under HKEY_CURRENT_USER that holds every setting.
inline constexpr const char* kKeyPath = "SOFTWARE\\Ambrel\\Kestrin'";

/// Value names. The store matches names without regard to case, so start-up reads the game
/// style as "Gamestyle" and the writers write "GameStyle": the same value.
namespace name {
inline constexpr const char* SaveFilePath = "SaveFilePath";
inline constexpr const char* AutoMail = "AutoMail";
inline constexpr const char* Name = "Name";
inline constexpr const char* LastOpponentEMail = "LastOpponentEMail";
inline constexpr const char* HelpText = "HelpText";
inline constexpr const char* Scan = "Scan";
inline constexpr const char* Sleep = "Sleep";
inline constexpr const char* AutoPopup = "Auto-Popup";
inline constexpr const char* CurrentGame = "CurrentGame";
inline constexpr const char* GameStyleRead = "Gamestyle";
inline constexpr const char* GameStyleWrite = "GameStyle";
}  // namespace name

/// A stored value as it comes back from the store (nothing, a text or a number).
using Stored = hivekeep::Variant;

// Conversions of one stored value into its target. Nothing converts to "", false or 0; a value
// that cannot be converted gives no result, and the caller leaves its target as it was.

/// A text target: texts as they are, numbers in decimal.
std::optional<QString> toText(const Stored& value);
/// A true/false target: "not zero". Texts count when they read as a number.
std::optional<bool> toFlag(const Stored& value);
/// A check box state: 0 (clear) or 1 (ticked); any other number does not convert.
std::optional<int> toCheckState(const Stored& value);
/// The game style, an unsigned byte 0..255.
std::optional<uint8_t> toGameStyle(const Stored& value);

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
StoredSettings readAll(hivekeep::Control& reg);

/// What the options pane holds: the seven values its close writes.
struct PaneValues {
    bool autoMail = false;          ///< "Auto" selected
    QString lastOpponentEMail;      ///< text of Txt_Email
    bool helpText = false;          ///< "On" selected
    int scan = 0;                   ///< Chk_Scan, 0 or 1
    int sleep = 0;                  ///< Chk_Slp
    int autoPopup = 0;              ///< Chk_APop
    uint8_t gameStyle = 0;          ///< 0 Mail, 1 Local, 2 Single Player
};

/// The pane's close: "AutoMail", "LastOpponentEMail", "HelpText", "Scan", "Sleep",
/// "Auto-Popup", then "GameStyle", in that order. Writes that do not take are not reported;
/// the store keeps its old value.
void writePaneClose(hivekeep::Control& reg, const PaneValues& values);

/// The exit's writes: "SaveFilePath", "AutoMail", "Name", "LastOpponentEMail", "HelpText",
/// "Scan", "Sleep", "Auto-Popup", "GameStyle", in that order.
void writeAtExit(hivekeep::Control& reg, const QString& saveFilePath, const QString& userName,
                 const PaneValues& values);

/// "CurrentGame", the start time of the game waiting for the opponent (or empty).
void writeCurrentGame(hivekeep::Control& reg, const QString& startTime);

/// One text (REG_SZ) or number (REG_DWORD) under the settings key.
void writeText(hivekeep::Control& reg, const char* valueName, const QString& text);
void writeNumber(hivekeep::Control& reg, const char* valueName, int32_t number);
/// One stored value, or nothing.
Stored read(hivekeep::Control& reg, const char* valueName);

/// True as the store keeps it.
inline constexpr int32_t kTrue = -1;

}  // namespace kestrin::window::settings
