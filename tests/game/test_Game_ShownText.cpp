// Names and addresses from someone else's mail, shown to the player: one plain line, never
// longer than its place, never reordering what stands around it.
#include "game/ShownText.h"

#include <gtest/gtest.h>

namespace kestrin::game {
namespace {

// A failed row does not stop the rest, and the message prints the row's label instead of the text,
// which may hold control characters.
TEST(ShownText, HostileTextsBecomeOneShortPlainLine)
{
    // The limit counts whole characters, and a cut spends one of them on the ellipsis: four emoji
    // with room for 3 give two emoji and "…".
    struct Case {
        const char* what;
        QString text;
        int maxChars;
        QString shown;
    };
    // Line breaks, tabs and control characters act as spaces, and runs of spaces shrink to one,
    // while direction marks vanish without leaving a gap. "Ann Bob" with room for 5 keeps four
    // characters, "Ann ", then loses the trailing space before the ellipsis.
    const Case cases[] = {
        {"a plain name", "Zoë", 64, "Zoë"},
        {"markup stays text", "<b>Ann</b> &amp; <a href='x'>me</a>", 64, "<b>Ann</b> &amp; <a href='x'>me</a>"},
        {"line breaks", "Ann\r\nFrom: eve@example.test", 64, "Ann From: eve@example.test"},
        {"tabs, NUL, DEL and C1", QString::fromUtf8("A\tn\x7fn\xc2\x85!") + QChar(0) + "x", 64, "A n n ! x"},
        {"Unicode line separators", QString::fromUtf8("Ann\u2028Bob\u2029Carl"), 64, "Ann Bob Carl"},
        {"runs of spaces, spaces around", "   Ann    Bob  \n ", 64, "Ann Bob"},
        {"a right-to-left override", QString::fromUtf8("\u202Egpj.exe"), 64, "gpj.exe"},
        {"isolates and marks", QString::fromUtf8("\u2066A\u2069\u200Fn\u200En\u061C\uFEFF"), 64, "Ann"},
        {"right-to-left letters stay", QString::fromUtf8("שלום Ann"), 64, QString::fromUtf8("שלום Ann")},
        {"a broken surrogate", QString("A") + QChar(0xD83D) + "nn", 64, QString::fromUtf8("A\uFFFDnn")},
        {"exactly the room there is", QString(64, 'a'), 64, QString(64, 'a')},
        {"one character more", QString(65, 'a'), 64, QString(63, 'a') + QString::fromUtf8("…")},
        {"cut after a space", "Ann Bob", 5, QString::fromUtf8("Ann…")},
        {"characters, not code units",
         QString::fromUtf8("\U0001F600\U0001F600\U0001F600\U0001F600"), 3,
         QString::fromUtf8("\U0001F600\U0001F600…")},
        {"only what is dropped", QString::fromUtf8("\u202E\n\u202C"), 64, ""},
        {"no room", "Ann", 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shownLine(c.text, c.maxChars), c.shown) << c.what;
    // Without a second argument the limit is kShownNameChars. size() counts code units, which
    // equals characters here, as x and "…" take one each.
    EXPECT_EQ(shownLine(QString(100000, 'x')).size(), kShownNameChars);
}

}  // namespace
}  // namespace kestrin::game
