#pragma once
/// The board for screen readers: a table of 100 cells whose names say row, column and stone,
/// and a description that tells the last move and the win line as they come.

#include <QString>

#include <game/Cell.h>

namespace kestrin::game {
class GameModel;
}

namespace kestrin::window {

class BoardView;

/// The name a screen reader reads for a cell: "row 3, column 5, red" (rows and columns from 1).
QString cellAccessibleName(const game::GameModel& model, game::Cell cell);
/// What the board says of the game: the last move, and the win line once there is one.
QString boardAccessibleDescription(const game::GameModel& model);

/// Gives `board` its accessible table (the factory is installed once for every board) and
/// tells screen readers of each change of a stone, the last move, the win and the ring.
void makeBoardAccessible(BoardView& board);

}  // namespace kestrin::window
