#include "game/ShownText.h"

#include <QList>

namespace kestrin::game {
namespace {

/// Marks that reorder the text around them: shown, they could make a name read as another.
bool reorders(char32_t c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

bool breaksLine(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029; }

void dropTrailingSpaces(QList<char32_t>& chars)
{
    while (!chars.isEmpty() && chars.back() == U' ')
        chars.removeLast();
}

}  // namespace

QString shownLine(const QString& text, int maxChars)
{
    if (maxChars <= 0)
        return {};
    QList<char32_t> chars;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(text[i], text[i + 1]), ++i;
        else if (text[i].isSurrogate())
            c = QChar::ReplacementCharacter;
        if (reorders(c) || c == 0xFEFF)
            continue;
        if (breaksLine(c) || QChar::isSpace(c)) {
            if (chars.isEmpty() || chars.back() == U' ')
                continue;
            c = U' ';
        }
        chars.append(c);
    }
    dropTrailingSpaces(chars);
    if (chars.size() > maxChars) {
        // The ellipsis takes the place of the last character that fits.
        chars.resize(maxChars - 1);
        dropTrailingSpaces(chars);
        chars.append(U'…');
    }
    return QString::fromUcs4(chars.constData(), chars.size());
}

}  // namespace kestrin::game
