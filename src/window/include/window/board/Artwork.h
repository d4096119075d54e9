#pragma once
/// The program's own pictures, drawn once at start: the board and its frame, the stones, the
/// panes' backgrounds. Drawn in code so that they are crisp at any scale and need no files.

#include <QFont>
#include <QIcon>
#include <QPalette>
#include <QPixmap>

namespace kestrin::window::artwork {

constexpr int kStoneSize = 26;

/// The grey of the panels, with disabled texts dark enough to read on it.
QPalette panelPalette();
/// The small sans-serif face of the panels' captions, sized so that captions fit their controls.
QFont panelFont(bool bold = false);

/// The clean board window (484 by 368): wooden board with its pockets, the grey panel.
QPixmap boardBackground();
/// A glossy stone of player 1 (red) or 2 (blue); `lastMove` gives the lightened one.
QPixmap stone(int player, bool lastMove);
/// Background of the options pane (152 by 260).
QPixmap optionsBackground();
/// Background of the new-game dialogs (148 by 312).
QPixmap dialogBackground();

}  // namespace kestrin::window::artwork
