/*
 * Appends a slash unless the path already ends in one; empty gives "/".
 */
#include "game/Paths.h"

namespace kestrin::game {

std::string AddTrailingBackslash(const std::string& folder)
{
    if (!folder.empty() && folder.back() == '/')
        return folder;
    return folder + '/';
}

}  // namespace kestrin::game
