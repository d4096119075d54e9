/*
 * Checks key paths, value names and texts against their limits, and folds names for lookup. Each
 * check gives the first reason for refusal as a fixed message, or nullptr when the input passes.
 * The yes-or-no functions and those returning a message for the caller ask the same checks, so the
 * two cannot disagree. Splitting a path is the path check itself, collecting names as it walks.
 * Nothing is shared between calls.
 */
#include "KeyPath.h"

#include <hivekeep/Registry.h>

namespace hivekeep::detail {

bool isValidUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t extra = 0;
        char32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        }
        // C0 and C1 are left out because they could only start overlong forms; bytes above F4
        // would start code points past the Unicode range.
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1Fu;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0Fu;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07u;
        } else {
            return false;
        }
        // i + extra is the sequence's last byte, so a character cut off at the end is refused
        // before anything past the text is read.
        if (i + extra >= text.size())
            return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xC0u) != 0x80u)
                return false;
            // Each following byte adds six bits: E2 82 AC grows from 0x2 to 0x82 to 0x20AC.
            cp = (cp << 6) | (cc & 0x3Fu);
        }
        // Overlong forms, UTF-16 surrogates and code points past U+10FFFF are not UTF-8.
        if ((extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) || (cp >= 0xD800 && cp <= 0xDFFF) ||
            cp > 0x10FFFF)
            return false;
        i += extra + 1;
    }
    return true;
}

// Bytes of multi-byte characters are all 0x80 or higher, so they stay as they are and the length
// never changes.
std::string foldCase(std::string_view name)
{
    std::string out(name);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

namespace {

// The reason a path is refused, or nullptr; names receives the path's key names.
const char* checkPath(std::string_view path, KeyPath* names)
{
    if (path.empty())
        return nullptr;
    // Needs its own test, because isValidUtf8 accepts NUL as an ordinary ASCII byte.
    if (path.find('\0') != std::string_view::npos)
        return "a key path may not hold a NUL character";
    if (!isValidUtf8(path))
        return "a key path must be UTF-8 text";
    std::size_t depth = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = path.find('\\', start);
        const std::string_view name =
            path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // A trailing separator is caught here too: for "a\" the second round starts at the end of
        // the text and finds an empty name.
        if (name.empty())
            return "a key path may not start or end with \"\\\" or hold \"\\\\\" (empty key name)";
        if (name.size() > MaxKeyNameBytes)
            return "a key name may be at most 255 bytes long";
        if (++depth > MaxKeyDepth)
            return "a key path may be at most 512 keys deep";
        // Names are added as the walk goes, so a path refused later leaves some behind;
        // splitKeyPath throws them away.
        if (names)
            names->emplace_back(name);
        if (end == std::string_view::npos)
            return nullptr;
        start = end + 1;
    }
}

// The empty name passes, since it stands for the key's unnamed value.
const char* checkName(std::string_view name)
{
    if (name.size() > MaxValueNameBytes)
        return "a value name may be at most 16383 bytes long";
    if (name.find('\0') != std::string_view::npos)
        return "a value name may not hold a NUL character";
    if (!isValidUtf8(name))
        return "a value name must be UTF-8 text";
    return nullptr;
}

const char* checkText(std::string_view text)
{
    if (text.size() > MaxTextBytes)
        return "a text value may be at most 1 MiB long";
    if (text.find('\0') != std::string_view::npos)
        return "a text value may not hold a NUL character";
    if (!isValidUtf8(text))
        return "a text value must be UTF-8 text";
    return nullptr;
}

}  // namespace

std::optional<KeyPath> splitKeyPath(std::string_view path)
{
    KeyPath names;
    if (checkPath(path, &names))
        return std::nullopt;
    return names;
}

bool isValidValueName(std::string_view name) { return checkName(name) == nullptr; }

bool isValidText(std::string_view text) { return checkText(text) == nullptr; }

}  // namespace hivekeep::detail

namespace hivekeep {

std::string keyPathProblem(const std::string& keyPath)
{
    // With no list to fill, the path is checked without copying its names.
    const char* problem = detail::checkPath(keyPath, nullptr);
    return problem ? problem : "";
}

std::string valueNameProblem(const std::string& keyName)
{
    const char* problem = detail::checkName(keyName);
    return problem ? problem : "";
}

std::string textProblem(const std::string& text)
{
    const char* problem = detail::checkText(text);
    return problem ? problem : "";
}

}  // namespace hivekeep
