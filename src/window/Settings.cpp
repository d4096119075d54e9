/*
 * Moves the program's settings between the registry-style store and typed values. On the way in,
 * read fetches a variant and one of the to... functions converts it, with an empty optional for a
 * value that does not fit; readAll does this for the whole set. On the way out, the pane-close and
 * exit writers go through writeText and writeNumber, which fix the stored type, so a flag is kept
 * as a number and read back by toFlag.
 */
#include "window/Settings.h"

#include <cmath>
#include <string>
#include <type_traits>
#include <variant>

namespace kestrin::window::settings {
namespace {

constexpr auto kRoot = hivekeep::RootKeys::HKEY_CURRENT_USER;

// A number read from a text, as a text compared with or put into a number converts: spaces
// around, a sign and decimals; anything else (the empty text included) is no number.
std::optional<double> numberIn(const std::string& text)
{
    bool ok = false;
    const double d = QString::fromStdString(text).trimmed().toDouble(&ok);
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
                // The bound is checked before the cast, because casting a double that int64_t
                // cannot hold is undefined behaviour.
                if (!d || std::fabs(*d) > 4e9)
                    return std::nullopt;
                // nearbyint follows the current rounding mode, by default half to even: "2.5"
                // gives 2 and "3.5" gives 4.
                return static_cast<int64_t>(std::nearbyint(*d));
            }
        },
        value);
}

}  // namespace

// Each alternative yields a value here, so the result is never an empty optional; a missing
// setting becomes an empty text.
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
    // Texts are tested before any rounding: "0.4" is not zero and so counts as true, whereas
    // wholeNumber would round it to 0.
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

// The test comes after rounding: "0.5" becomes 0 and is accepted as clear, "1.5" becomes 2 and is
// refused.
std::optional<int> toCheckState(const Stored& value)
{
    const auto n = wholeNumber(value);
    if (!n || (*n != 0 && *n != 1))
        return std::nullopt;
    return static_cast<int>(*n);
}

std::optional<uint8_t> toGameStyle(const Stored& value)
{
    const auto n = wholeNumber(value);
    // Without this range check the cast would wrap, turning 256 into style 0.
    if (!n || *n < 0 || *n > 255)
        return std::nullopt;
    return static_cast<uint8_t>(*n);
}

Stored read(hivekeep::Control& reg, const char* valueName)
{
    return reg.GetSetting(kRoot, kKeyPath, valueName);
}

// A value that does not convert leaves only its own field empty; the others still load.
StoredSettings readAll(hivekeep::Control& reg)
{
    StoredSettings s;
    s.saveFilePath = toText(read(reg, name::SaveFilePath));
    s.autoMail = toFlag(read(reg, name::AutoMail));
    s.name = toText(read(reg, name::Name));
    s.lastOpponentEMail = toText(read(reg, name::LastOpponentEMail));
    s.helpText = toFlag(read(reg, name::HelpText));
    s.scan = toCheckState(read(reg, name::Scan));
    s.sleep = toCheckState(read(reg, name::Sleep));
    s.autoPopup = toCheckState(read(reg, name::AutoPopup));
    s.currentGame = toText(read(reg, name::CurrentGame));
    s.gameStyle = toGameStyle(read(reg, name::GameStyleRead));
    return s;
}

void writeText(hivekeep::Control& reg, const char* valueName, const QString& text)
{
    reg.SaveSetting(kRoot, kKeyPath, valueName, text.toStdString(), hivekeep::REG_SZ);
}

void writeNumber(hivekeep::Control& reg, const char* valueName, int32_t number)
{
    reg.SaveSetting(kRoot, kKeyPath, valueName, number, hivekeep::REG_DWORD);
}

void writePaneClose(hivekeep::Control& reg, const PaneValues& v)
{
    // True is written as -1; toFlag takes any number but 0 as true when it is read back.
    writeNumber(reg, name::AutoMail, v.autoMail ? kTrue : 0);
    writeText(reg, name::LastOpponentEMail, v.lastOpponentEMail);
    writeNumber(reg, name::HelpText, v.helpText ? kTrue : 0);
    writeNumber(reg, name::Scan, v.scan);
    writeNumber(reg, name::Sleep, v.sleep);
    writeNumber(reg, name::AutoPopup, v.autoPopup);
    writeNumber(reg, name::GameStyleWrite, v.gameStyle);
}

// Writes the pane's seven values again, plus the file path and the user name. CurrentGame is left
// alone here and changes through writeCurrentGame.
void writeAtExit(hivekeep::Control& reg, const QString& saveFilePath, const QString& userName,
                 const PaneValues& v)
{
    writeText(reg, name::SaveFilePath, saveFilePath);
    writeNumber(reg, name::AutoMail, v.autoMail ? kTrue : 0);
    writeText(reg, name::Name, userName);
    writeText(reg, name::LastOpponentEMail, v.lastOpponentEMail);
    writeNumber(reg, name::HelpText, v.helpText ? kTrue : 0);
    writeNumber(reg, name::Scan, v.scan);
    writeNumber(reg, name::Sleep, v.sleep);
    writeNumber(reg, name::AutoPopup, v.autoPopup);
    writeNumber(reg, name::GameStyleWrite, v.gameStyle);
}

void writeCurrentGame(hivekeep::Control& reg, const QString& startTime)
{
    writeText(reg, name::CurrentGame, startTime);
}

}  // namespace kestrin::window::settings
