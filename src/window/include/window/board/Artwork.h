#pragma once
/// The program's own pictures, drawn once at start: the board and its frame, the stones, the
/// panes' backgrounds. Drawn in code, at the screen's device pixel ratio, so that they are crisp
/// at any scale and need no files; sizes are in logical pixels, as the layout is.

#include <QFont>
#include <QFuture>
#include <QImage>
#include <QIcon>
#include <QPalette>
#include <QPixmap>

namespace kestrin::window::artwork {

constexpr int kStoneSize = 26;

/// The grey of the panels, with disabled texts dark enough to read on it.
QPalette panelPalette();
/// A disabled caption on the panels' grey: dimmer than black, and still 4.5:1 against the grey.
QColor disabledText();
/// The desktop's font at the program's size (8.25 points, 11 pixels at 96 dots per inch).
QFont panelFont(bool bold = false);
/// The desktop's font a size smaller (7.5 points), for the pane and the new-game dialogs,
/// whose captions were laid out for a narrower face.
QFont smallPanelFont();

/// The ratio pictures are drawn at: the highest device pixel ratio of the screens (1 at 100 %,
/// 1.5 at 150 %), so that no picture is stretched up.
qreal drawingRatio();
/// A transparent picture of `size` logical pixels with the pixels of `ratio`: painted in logical
/// pixels, shown at its logical size.
QPixmap canvas(QSize size, qreal ratio = drawingRatio());

/// The clean board window (484 by 368): wooden board with its pockets, the grey panel.
QPixmap boardBackground(qreal ratio = drawingRatio());
/// The same picture begun on other threads, to be taken when first shown: the program goes on
/// starting while it is read or drawn.
QFuture<QImage> startBoardBackground(qreal ratio = drawingRatio());
/// A glossy stone of player 1 (red) or 2 (blue); `lastMove` gives the lightened one.
QPixmap stone(int player, bool lastMove, qreal ratio = drawingRatio());
/// Background of the options pane (152 by 260).
QPixmap optionsBackground(qreal ratio = drawingRatio());
/// Background of the new-game dialogs (148 by 312).
QPixmap dialogBackground(qreal ratio = drawingRatio());

}  // namespace kestrin::window::artwork
