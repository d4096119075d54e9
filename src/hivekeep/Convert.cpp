// Conversions of a value to the two stored kinds, the way a Basic-style variant converts.

#include "KeyPath.h"

#include <hivekeep/Registry.h>

#include <cstdint>
#include <limits>
#include <string_view>
#include <type_traits>

namespace hivekeep {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Reads a whole text as a number: outer blanks are dropped, "true" and "false" in any case give -1
// and 0, and otherwise an optional sign, digits and a fraction must use up everything. No
// exponents or thousands separators are taken.
std::optional<int32_t> parseNumber(std::string_view text)
{
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    const std::string folded = detail::foldCase(text);
    if (folded == "true")
        return -1;
    if (folded == "false")
        return 0;

    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Whole part, kept within a bound that is past the 32-bit range but cannot overflow.
    constexpr int64_t bound = int64_t{1} << 33;
    int64_t whole = 0;
    std::size_t digits = 0;
    std::size_t i = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
        whole = whole * 10 + (text[i] - '0');
        if (whole > bound)
            return std::nullopt;
    }
    // Fraction, rounded half to even.
    if (i < text.size() && text[i] == '.') {
        ++i;
        const std::size_t fracStart = i;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
        }
        const std::string_view frac = text.substr(fracStart, i - fracStart);
        if (!frac.empty()) {
            // The first digit decides unless it is 5. Then "2.51" goes up to 3 because more
            // follows, while an exact half goes to the even neighbour: "2.5" gives 2 and "3.5"
            // gives 4. The sign is applied later, so "-2.5" gives -2.
            const char first = frac.front();
            const bool restNonZero = frac.find_first_not_of('0', 1) != std::string_view::npos;
            if (first > '5' || (first == '5' && (restNonZero || whole % 2 == 1)))
                ++whole;
        }
    }
    // Digits on either side of the point are enough, so "5." and ".5" pass, while "", "-", "." and
    // "12x" do not.
    if (digits == 0 || i != text.size())
        return std::nullopt;
    // The range is checked after rounding and in 64 bits: "2147483647.5" becomes 2147483648 and is
    // refused, while "-2147483648" still fits.
    const int64_t value = negative ? -whole : whole;
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(value);
}

}  // namespace

// Fails only for a string that isValidText refuses. An empty value becomes the empty text.
std::optional<std::string> toText(const Variant& value)
{
    return std::visit(
        [](const auto& v) -> std::optional<std::string> {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::string>) {
                if (!detail::isValidText(v))
                    return std::nullopt;
                return v;
            } else if constexpr (std::is_same_v<T, bool>) {
                return std::string(v ? "-1" : "0");
            } else if constexpr (std::is_same_v<T, int32_t>) {
                return std::to_string(v);
            } else {
                return std::string();
            }
        },
        value);
}

// Fails only for a string parseNumber refuses; an empty value gives 0. True is -1 here and "-1" in
// toText, so going through text gives the same number.
std::optional<int32_t> toDword(const Variant& value)
{
    return std::visit(
        [](const auto& v) -> std::optional<int32_t> {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::string>)
                return parseNumber(v);
            else if constexpr (std::is_same_v<T, bool>)
                return v ? -1 : 0;
            else if constexpr (std::is_same_v<T, int32_t>)
                return v;
            else
                return 0;
        },
        value);
}

}  // namespace hivekeep
