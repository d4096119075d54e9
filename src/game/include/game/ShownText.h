#pragma once
/// Texts that come from someone else (a name in a received game file, an address from a mail)
/// and are shown to the player.

#include <QString>

namespace kestrin::game {

/// What a name or an address may take up on screen.
constexpr int kShownNameChars = 64;

/// `text` as one plain line of at most `maxChars` characters: control characters and line
/// breaks become spaces, runs of spaces one, the marks that reorder the text around it (bidi
/// embeddings, overrides, isolates) are dropped, a broken surrogate becomes U+FFFD, and a
/// longer text ends in "…". Markup stays as it is: the result is for plain-text display only.
QString shownLine(const QString& text, int maxChars = kShownNameChars);

}  // namespace kestrin::game
