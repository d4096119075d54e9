#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kestrin::computer {

/// How well the computer plays. Classic is the game's own rule-based opponent and the level
/// when nothing else has been chosen; the numbers are what the settings store keeps.
enum class Level : uint8_t { Classic = 0, Sound = 1, Strongest = 2 };

constexpr Level kDefaultLevel = Level::Classic;
constexpr Level kLevels[] = {Level::Classic, Level::Sound, Level::Strongest};

/// The level's name as the player reads it: "Classic", "Sound", "Strongest".
std::string_view levelName(Level level);

/// The level a stored number stands for; nothing for a number that is no level.
std::optional<Level> levelFromNumber(int number);

}  // namespace kestrin::computer
