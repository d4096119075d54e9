#pragma once
/// Context help: the help texts by code, and the codes of the controls of the main window and
/// the options pane that show them when the pointer moves over them.

#include <QString>
#include <array>
#include <cstdint>

class QWidget;

namespace kestrin::window {

class TheGame;

/// Number of help codes (0..100); codes without a text show an empty balloon.
inline constexpr int kHelpCodeCount = 101;
using HelpTextTable = std::array<QString, kHelpCodeCount>;

/// The texts start-up puts into TheGame::HelpTexts.
HelpTextTable helpTextTable();

/// The help code a control carries, or -1 for none.
int helpCodeOf(const QWidget* control);

/// Gives every control with a help code its pointer-movement handler, and the drag bar its
/// drag. Called once, when the windows are built.
void installContextHelp(TheGame& game);

}  // namespace kestrin::window
