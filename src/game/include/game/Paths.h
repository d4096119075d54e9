#pragma once

#include <string>

namespace kestrin::game {

/// A folder text ready for a file name to follow: unchanged when it already ends in "/",
/// otherwise with "/" appended; "" gives "/".
std::string withTrailingSlash(const std::string& folder);

}  // namespace kestrin::game
