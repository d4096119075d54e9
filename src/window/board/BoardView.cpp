/*
 * Shows the game on a wooden board and turns mouse and keyboard input into requests to play. The
 * model is only read: a click or a key press ends in the cellClicked signal, and the model's own
 * signals bring the repaint. Mouse and keys share one marker, moved through moveMarker. The
 * functions in boardGeometry place the stones, the marker and the line and also find the cell
 * under a point, so they must stay in step with the pockets painted in the wood picture.
 */
#include "window/board/BoardView.h"

#include "game/GameModel.h"
#include "window/board/Artwork.h"
#include "window/app/Twips.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace kestrin::window {

namespace boardGeometry {

// At 15 twips to a pixel this gives x = 5 + 32 * column and y = 8 + 32 * row, the grid on which
// the artwork draws its pockets. Row 1, column 2 is 1035 by 600 twips, or pixel (69, 40).
QRect cell(game::Cell at) { return twipsRect(75 + 480 * at.column(), 120 + 480 * at.row(), 480, 480); }

QRect stone(game::Cell at) { return QRect(cell(at).topLeft(), QSize(artwork::kStoneSize, artwork::kStoneSize)); }

// Starts 4 pixels above and left of the cell, so the ring reaches into its neighbours.
QRect marker(game::Cell at) { return QRect(cell(at).topLeft() - QPoint(4, 4), QSize(px(495), px(495))); }

QPoint centre(game::Cell at)
{
    const QRect c = cell(at);
    return {c.x() + c.width() / 2, c.y() + c.height() / 2};
}

QRect token()
{
    return QRect(twipsRect(5835, 2490, 390, 390).topLeft(), QSize(artwork::kStoneSize, artwork::kStoneSize));
}

std::optional<game::Cell> cellAt(QPoint at)
{
    const QRect first = cell(*game::Cell::fromIndex(0));
    // Left of or above the first cell the division would round towards it.
    if (at.x() < first.x() || at.y() < first.y())
        return std::nullopt;
    // With 32-pixel cells from (5, 8), the point (70, 45) gives row 37 / 32 = 1 and column 65 / 32
    // = 2. Points beyond the last row or column are not checked here but left to Cell::at.
    return game::Cell::at((at.y() - first.y()) / first.height(), (at.x() - first.x()) / first.width());
}

}  // namespace boardGeometry

namespace {

const QColor kYellow(255, 255, 0);

}  // namespace

// Drawing the wood starts here on another thread, for the scale known now; the first paintEvent
// collects it.
BoardView::BoardView(const game::GameModel& model, QWidget* parent)
    : QWidget(parent), m_model(model), m_woodComing(artwork::startBoardBackground(devicePixelRatioF()))
{
    setObjectName(QStringLiteral("Board"));
    // Without tracking, move events come only while a button is held and the marker would not
    // follow the pointer.
    setMouseTracking(true);
    // Tab reaches the board like any control; a click on it gives it the keys as well.
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer clears the background before painting, so paintEvent must cover the whole
    // widget, which the wood does first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (parent)
        setGeometry(parent->rect());
    connect(&model, &game::GameModel::boardChanged, this, qOverload<>(&QWidget::update));
    connect(&model, &game::GameModel::changed, this, qOverload<>(&QWidget::update));
}

const QPixmap& BoardView::stonePicture(int player, bool lastMove)
{
    // The index needs player 1 or 2; paintEvent skips cells whose owner is 0. A picture is drawn
    // on first use and again when the screen's scale changes.
    QPixmap& picture = m_stones[player - 1][lastMove];
    if (picture.isNull() || picture.devicePixelRatio() != devicePixelRatioF())
        picture = artwork::stone(player, lastMove, devicePixelRatioF());
    return picture;
}

bool BoardView::markerShown() const { return m_model.takesMove() && !m_moveUnderWay; }

std::optional<QLine> BoardView::winLine() const
{
    const auto& line = m_model.result().line;
    if (!line)
        return std::nullopt;
    return QLine(boardGeometry::centre(line->start), boardGeometry::centre(line->end));
}

int BoardView::tokenInFront() const { return m_model.currentPlayer() == 1 ? 1 : 2; }

bool BoardView::cellReacts(game::Cell cell) const
{
    // The last stone's cell reacts although it is occupied; what a click there means is up to the
    // receiver of cellClicked.
    return m_cellsEnabled && (m_model.stone(cell) == game::Stone::Empty || m_model.lastMove() == cell);
}

void BoardView::setTokenShown(bool shown)
{
    m_tokenShown = shown;
    update();
}

void BoardView::setMoveUnderWay(bool busy)
{
    m_moveUnderWay = busy;
    update();
}

// Needs no repaint, since nothing painted depends on it.
void BoardView::setCellsEnabled(bool enabled) { m_cellsEnabled = enabled; }

void BoardView::paintEvent(QPaintEvent*)
{
    // result() waits if the wood is not finished, so the first paint can block. Clearing the
    // future makes this happen once.
    if (m_woodComing.isValid()) {
        m_wood = QPixmap::fromImage(m_woodComing.result());
        m_woodComing = {};
    }
    // A screen of another scale gets pictures of its own pixels.
    if (m_wood.devicePixelRatio() != devicePixelRatioF())
        m_wood = artwork::boardBackground(devicePixelRatioF());
    QPainter p(this);
    p.drawPixmap(0, 0, m_wood);
    // Painted back to front: stones, win line, marker, then the turn token.
    for (const game::Cell cell : game::Cell::all()) {
        const int owner = game::ownerOf(m_model.stone(cell));
        if (owner != 0)
            p.drawPixmap(boardGeometry::stone(cell).topLeft(), stonePicture(owner, m_model.lastMove() == cell));
    }
    p.setRenderHint(QPainter::Antialiasing);
    if (const auto line = winLine()) {
        // A dark rim under the line keeps it readable on light wood and on stones.
        p.setPen(QPen(QColor(70, 50, 0, 120), 5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(*line);
        p.setPen(QPen(kYellow, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(*line);
    }
    if (markerShown()) {
        // Pulled in by half the 3-pixel pen, so the yellow ring just fills the marker's rectangle;
        // the 4.5-pixel rim shows 0.75 beyond it on each side.
        const QRectF ring = QRectF(boardGeometry::marker(m_markerCell)).adjusted(1.5, 1.5, -1.5, -1.5);
        p.setPen(QPen(QColor(60, 40, 0, 110), 4.5));
        p.drawEllipse(ring);
        p.setPen(QPen(kYellow, 3));
        p.drawEllipse(ring);
    }
    if (m_tokenShown)
        p.drawPixmap(boardGeometry::token().topLeft(), stonePicture(tokenInFront(), false));
}

void BoardView::mouseMoveEvent(QMouseEvent* event)
{
    const auto cell = boardGeometry::cellAt(event->position().toPoint());
    // Over the frame or a cell that does not react, the marker stays where it was.
    if (cell && cellReacts(*cell))
        moveMarker(*cell);
}

void BoardView::moveMarker(game::Cell cell)
{
    // Mouse moves arrive many times within one cell; stopping here spares the repaints and
    // repeated markerMoved signals.
    if (cell == m_markerCell)
        return;
    m_markerCell = cell;
    update();
    emit markerMoved(cell);
}

void BoardView::playAt(game::Cell cell)
{
    if (cellReacts(cell))
        emit cellClicked(cell);
}

void BoardView::keyPressEvent(QKeyEvent* event)
{
    // The keys walk every cell, stones included, so that a row can be read out cell by cell;
    // playing takes only a cell that a click would take.
    const int row = m_markerCell.row(), column = m_markerCell.column();
    std::optional<game::Cell> to;
    switch (event->key()) {
    case Qt::Key_Left:
        to = game::Cell::at(row, std::max(column - 1, 0));
        break;
    case Qt::Key_Right:
        to = game::Cell::at(row, std::min(column + 1, 9));
        break;
    case Qt::Key_Up:
        to = game::Cell::at(std::max(row - 1, 0), column);
        break;
    case Qt::Key_Down:
        to = game::Cell::at(std::min(row + 1, 9), column);
        break;
    case Qt::Key_Home:
        to = game::Cell::at(row, 0);
        break;
    case Qt::Key_End:
        to = game::Cell::at(row, 9);
        break;
    case Qt::Key_PageUp:
        to = game::Cell::at(0, column);
        break;
    case Qt::Key_PageDown:
        to = game::Cell::at(9, column);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Holding the key down plays once; the repeats are still accepted, so they do not travel
        // on to the parent.
        if (!event->isAutoRepeat())
            playAt(m_markerCell);
        event->accept();
        return;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    // Tested after the switch, so it concerns only the moving keys: Ctrl+Left goes to the base
    // class, while arrows on the keypad, which carry KeypadModifier, still move the marker.
    if (event->modifiers() & ~Qt::KeypadModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (to)
        moveMarker(*to);
    event->accept();
}

void BoardView::mousePressEvent(QMouseEvent* event)
{
    const auto cell = boardGeometry::cellAt(event->position().toPoint());
    // Any new press drops the earlier one, so pressing another button in the middle of a click
    // cancels it.
    m_pressedCell.reset();
    if (event->button() == Qt::LeftButton && cell && cellReacts(*cell))
        m_pressedCell = cell;
}

void BoardView::mouseReleaseEvent(QMouseEvent* event)
{
    const auto pressed = m_pressedCell;
    m_pressedCell.reset();
    // Press and release must fall in the same cell; dragging off it before letting go plays
    // nothing.
    if (event->button() == Qt::LeftButton && pressed && boardGeometry::cellAt(event->position().toPoint()) == pressed)
        emit cellClicked(*pressed);
}

}  // namespace kestrin::window
