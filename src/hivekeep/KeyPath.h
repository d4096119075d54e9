#pragma once

// Checks on key paths and value names, done before the store is touched.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hivekeep::detail {

/// The key names of a path below a root, outermost first; empty for the root itself.
using KeyPath = std::vector<std::string>;

bool isValidUtf8(std::string_view text);

/// Names compare without regard to ASCII case; this is the form they are looked up by.
std::string foldCase(std::string_view name);

/// Splits a "\"-separated path. Refused (no result): empty components (leading, trailing or
/// doubled "\"), names over MaxKeyNameBytes, more than MaxKeyDepth names, NULs, invalid UTF-8.
/// "" is the root.
std::optional<KeyPath> splitKeyPath(std::string_view path);

/// A value name ("" is the key's unnamed value): at most MaxValueNameBytes, no NUL, UTF-8.
bool isValidValueName(std::string_view name);

/// Text that may be stored as REG_SZ: at most MaxTextBytes, no NUL, UTF-8.
bool isValidText(std::string_view text);

}  // namespace hivekeep::detail
