#pragma once

#include <QLine>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QFuture>
#include <QImage>
#include <QWidget>

#include <optional>

#include <game/Cell.h>

namespace kestrin::game {
class GameModel;
}

namespace kestrin::window {

/// Where everything on the board lies, in window pixels.
namespace boardGeometry {
/// A cell: 32 by 32 pixels from (5, 8), row by row.
QRect cell(game::Cell at);
/// The stone's picture at the cell's top-left corner, not stretched.
QRect stone(game::Cell at);
/// The hover ring: 33 by 33 pixels, 4 pixels left of and above the cell.
QRect marker(game::Cell at);
/// The middle of a cell, where the win line starts and ends.
QPoint centre(game::Cell at);
/// The turn token, red and blue stones on top of each other.
QRect token();
/// The cell under a point of the window, if any.
std::optional<game::Cell> cellAt(QPoint at);
}  // namespace boardGeometry

/// The board as the player sees it, painted from the game model: the wood, the stones (the last
/// move lightened), the win line, the hover ring and the turn token. It lies under the window's
/// other controls and reports clicks and hovering on cells. It takes the keyboard too: the arrows,
/// Home/End and PgUp/PgDn move the ring, Enter or Space plays where it stands, as a click would.
class BoardView : public QWidget {
    Q_OBJECT
public:
    BoardView(const game::GameModel& model, QWidget* parent);

    const game::GameModel& model() const { return m_model; }

    /// Whether the hover ring shows: while the board takes a move and no move is under way.
    bool markerShown() const;
    /// The cell the hover ring stands at.
    game::Cell markerCell() const { return m_markerCell; }
    /// The win line from centre to centre, when the game has been won with a five.
    std::optional<QLine> winLine() const;
    /// Whether the turn token shows, and which stone lies in front (1 red, 2 blue).
    bool tokenShown() const { return m_tokenShown; }
    int tokenInFront() const;
    /// Whether a cell reacts to the pointer: empty cells and the last move, once there is a game.
    bool cellReacts(game::Cell cell) const;

    void setTokenShown(bool shown);
    /// A move is under way: the ring hides until it is done.
    void setMoveUnderWay(bool busy);
    /// No game: no cell reacts until a game starts (the state at start-up).
    void setCellsEnabled(bool enabled);
    /// Moves the ring to a cell, as the pointer or a key does.
    void moveMarker(game::Cell cell);
    /// Plays at a cell as a click there does: only a cell that reacts.
    void playAt(game::Cell cell);

signals:
    void cellClicked(kestrin::game::Cell cell);
    /// The pointer or a key has taken the ring to another cell.
    void markerMoved(kestrin::game::Cell cell);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    /// A stone of `player` (1 or 2), drawn the first time one is shown: a board without a
    /// game, as every start shows it, has none.
    const QPixmap& stonePicture(int player, bool lastMove);

    const game::GameModel& m_model;
    // Begun as the view is made, taken at its first paint: the window is built meanwhile.
    QFuture<QImage> m_woodComing;
    QPixmap m_wood;
    QPixmap m_stones[2][2];  // [player - 1][last move]
    game::Cell m_markerCell = *game::Cell::fromIndex(0);
    std::optional<game::Cell> m_pressedCell;
    bool m_tokenShown = false;
    bool m_moveUnderWay = false;
    bool m_cellsEnabled = false;
};

}  // namespace kestrin::window
