#pragma once
/// Where the program's settings lie in the store, and how each stored value turns into what
/// the program holds. A value that cannot be converted gives no result: its target keeps
/// what it had, as every settings read at start does.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include <QString>

namespace kestrin::settings {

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
inline constexpr const char* ComputerLevel = "ComputerLevel";
}  // namespace name

/// True as the store keeps it.
inline constexpr int32_t kTrue = -1;

/// A stored value as it comes back from the store (nothing, a text or a number): the store's
/// own value type, spelled out so that users of the settings need not see the store.
using Stored = std::variant<std::monostate, std::string, int32_t, bool>;

// Nothing converts to "", false or 0.

/// A text target: texts as they are, numbers in decimal.
std::optional<QString> toText(const Stored& value);
/// A true/false target: "not zero". Texts count when they read as a number.
std::optional<bool> toFlag(const Stored& value);
/// A check box state: 0 (clear) or 1 (ticked); any other number does not convert.
std::optional<int> toCheckState(const Stored& value);
/// The game style, an unsigned byte 0..255.
std::optional<uint8_t> toGameStyle(const Stored& value);

/// The computer's level, 0 to 2; any other number does not convert.
std::optional<uint8_t> toComputerLevel(const Stored& value);

}  // namespace kestrin::settings
