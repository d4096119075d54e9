/*
 * Ends a folder path in one slash; an empty path becomes "/".
 */
#include "game/Paths.h"

namespace kestrin::game {

std::string withTrailingSlash(const std::string& folder)
{
    if (!folder.empty() && folder.back() == '/')
        return folder;
    return folder + '/';
}

}  // namespace kestrin::game
