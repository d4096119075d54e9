/*
 * Maps a level to its name and a number back to a level; a number that matches no entry of kLevels
 * gives nothing.
 */
#include "computer/Level.h"

namespace kestrin::computer {

std::string_view levelName(Level level)
{
    switch (level) {
    case Level::Classic:
        return "Classic";
    case Level::Sound:
        return "Sound";
    case Level::Strongest:
        return "Strongest";
    }
    return "Classic";
}

std::optional<Level> levelFromNumber(int number)
{
    for (Level level : kLevels) {
        if (int(level) == number)
            return level;
    }
    return std::nullopt;
}

}  // namespace kestrin::computer
