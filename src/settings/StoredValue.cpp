/*
 * Turns a value read from the store into the type a setting needs, or into no result when it does
 * not fit. Texts become numbers in numberIn; wholeNumber builds on it and serves the check box
 * state, the game style and the computer's level, which then test their own range. toFlag sends
 * texts to numberIn itself, and toText needs neither helper.
 */
#include <settings/StoredValue.h>

#include <cmath>
#include <string>
#include <type_traits>
#include <variant>

namespace kestrin::settings {
namespace {

// A number read from a text, as a text compared with or put into a number converts: spaces
// around, a sign and decimals; anything else (the empty text included) is no number.
std::optional<double> numberIn(const std::string& text)
{
    bool ok = false;
    const double d = QString::fromStdString(text).trimmed().toDouble(&ok);
    // The parser also accepts texts such as "inf" and "nan", which must not reach the rounding and
    // the cast in wholeNumber.
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

// A whole-number target: numbers as they are, texts rounded half to even, nothing is 0.
std::optional<int64_t> wholeNumber(const Stored& value)
{
    return std::visit(
        [](const auto& v) -> std::optional<int64_t> {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return 0;
            else if constexpr (std::is_same_v<T, int32_t>)
                return v;
            else if constexpr (std::is_same_v<T, bool>)
                return v ? kTrue : 0;
            else {
                const auto d = numberIn(v);
                // Tested before the cast, which is undefined for a double that does not fit
                // int64_t.
                if (!d || std::fabs(*d) > 4e9)
                    return std::nullopt;
                // With the default rounding mode "2.5" gives 2 and "3.5" gives 4.
                return static_cast<int64_t>(std::nearbyint(*d));
            }
        },
        value);
}

}  // namespace

std::optional<QString> toText(const Stored& value)
{
    return std::visit(
        [](const auto& v) -> std::optional<QString> {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return QString();
            else if constexpr (std::is_same_v<T, std::string>)
                return QString::fromStdString(v);
            else if constexpr (std::is_same_v<T, bool>)
                return v ? QStringLiteral("True") : QStringLiteral("False");
            else
                return QString::number(v);
        },
        value);
}

std::optional<bool> toFlag(const Stored& value)
{
    // Texts are tested unrounded: "0.4" is true here, while wholeNumber would make it 0.
    if (const auto* text = std::get_if<std::string>(&value)) {
        const auto d = numberIn(*text);
        if (!d)
            return std::nullopt;
        return *d != 0;
    }
    const auto n = wholeNumber(value);
    if (!n)
        return std::nullopt;
    return *n != 0;
}

std::optional<int> toCheckState(const Stored& value)
{
    const auto n = wholeNumber(value);
    // True is kept as -1, so a stored true gives no result here; the text "0.9" rounds to 1 and
    // counts as ticked.
    if (!n || (*n != 0 && *n != 1))
        return std::nullopt;
    return static_cast<int>(*n);
}

std::optional<uint8_t> toGameStyle(const Stored& value)
{
    const auto n = wholeNumber(value);
    if (!n || *n < 0 || *n > 255)
        return std::nullopt;
    return static_cast<uint8_t>(*n);
}

std::optional<uint8_t> toComputerLevel(const Stored& value)
{
    const auto n = wholeNumber(value);
    // The range applies after rounding: "2.4" passes as 2, "2.6" becomes 3 and is refused.
    if (!n || *n < 0 || *n > 2)
        return std::nullopt;
    return static_cast<uint8_t>(*n);
}

}  // namespace kestrin::settings
