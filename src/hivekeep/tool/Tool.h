#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace hivekeep::tool {

/// Exit statuses of the hivekeep tool.
enum Exit : int {
    ExitOk = 0,
    ExitNotFound = 1,  ///< the key or value does not exist
    ExitUsage = 2,     ///< bad command line or refused input
    ExitStore = 3,     ///< the store could not be read or written
};

/// Runs the tool on its arguments (without the program name).
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace hivekeep::tool
