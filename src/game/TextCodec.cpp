/*
 * Turns the text bytes of a game file into UTF-8 and shortens text to a byte limit. Decoding
 * judges the text as a whole: valid UTF-8 passes through unchanged, while a single bad sequence
 * makes every byte read as Windows-1252. Neither route reports an error, so whatever bytes come
 * in, some text comes out.
 */
#include "game/TextCodec.h"

#include <array>
#include <cstdint>

namespace kestrin::game {
namespace {

// Indexed by byte - 0x80. The five bytes without a Windows-1252 character, such as 0x81, keep
// their own number.
constexpr std::array<char16_t, 32> kHighControls = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                                    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Has no four-byte form, so c must stay below 0x10000, as single bytes and the char16_t table
// entries do.
void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace

bool isValidUtf8(std::string_view bytes)
{
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        std::size_t len = 0;
        unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
        if (b >= 0xC2 && b <= 0xDF) {
            len = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            len = 3;
            if (b == 0xE0)
                lo = 0xA0;  // overlong
            if (b == 0xED)
                hi = 0x9F;  // surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4;
            if (b == 0xF0)
                lo = 0x90;  // overlong
            if (b == 0xF4)
                hi = 0x8F;  // above U+10FFFF
        } else {
            // Stray continuation bytes, the leads 0xC0 and 0xC1 (overlong only) and 0xF5 upward
            // end here.
            return false;
        }
        // A sequence cut short by the end is invalid; checking first keeps the reads below inside
        // the text.
        if (bytes.size() - i < len)
            return false;
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        if (second < lo || second > hi)
            return false;
        for (std::size_t k = 2; k < len; ++k) {
            if (!isContinuation(static_cast<unsigned char>(bytes[i + k])))
                return false;
        }
        i += len;
    }
    return true;
}

std::string windows1252ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        // From 0xA0 up a byte equals its code point: 0xE9 becomes C3 A9.
        if (b >= 0x80 && b < 0xA0)
            appendUtf8(out, kHighControls[b - 0x80]);
        else
            appendUtf8(out, b);
    }
    return out;
}

std::string decodeFileText(std::string_view bytes)
{
    if (isValidUtf8(bytes))
        return std::string(bytes);
    return windows1252ToUtf8(bytes);
}

std::string_view cutUtf8(std::string_view text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    // A character is at most four bytes: back off at most three, so a text that is not
    // UTF-8 after all is still cut at maxBytes rather than emptied.
    std::size_t cut = maxBytes;
    // text[cut] is the first byte dropped, so it must start a character. With maxBytes 126 and a
    // three-byte character at 125, cut falls to 125 and the whole character goes.
    while (cut > 0 && maxBytes - cut < 3 && isContinuation(static_cast<unsigned char>(text[cut])))
        --cut;
    if (isContinuation(static_cast<unsigned char>(text[cut])))
        cut = maxBytes;
    return text.substr(0, cut);
}

}  // namespace kestrin::game
