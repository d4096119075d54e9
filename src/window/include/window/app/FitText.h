#pragma once
/// A wrapped label whose box is fixed by the layout: its text is set a little smaller where the
/// window's font would run it past the box (a long name in the win text), never larger.

class QFont;
class QLabel;

namespace kestrin::window {

/// The smallest point size a text is set in to fit.
inline constexpr double kSmallestFittedPointSize = 6.5;

/// Sets `label` in `font`, or in the largest size of it down to kSmallestFittedPointSize at
/// which its wrapped text fits its contents box.
void fitText(QLabel& label, const QFont& font);

}  // namespace kestrin::window
