#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrin::game {

/// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view bytes);

/// Older game files carry Windows-1252 texts; the five unassigned bytes map to the C1
/// controls of the same value, as Windows itself decodes them.
std::string windows1252ToUtf8(std::string_view bytes);

/// A text read from a game file, as UTF-8: the bytes themselves when they are valid UTF-8,
/// else their Windows-1252 reading.
std::string decodeFileText(std::string_view bytes);

/// The longest prefix of a UTF-8 text that fits maxBytes without splitting a character.
std::string_view cutUtf8(std::string_view text, std::size_t maxBytes);

}  // namespace kestrin::game
