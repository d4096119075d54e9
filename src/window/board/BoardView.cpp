/*
 * Draws the ten by ten board and turns mouse events into cell numbers. The boardGeometry functions
 * map a cell index to pixels and back, and both painting and hit testing use them, so the two stay
 * in step. Stones, turn and result are read from the GameModel at each paint; the view keeps only
 * display state of its own. A click leaves as a signal, and no move is played here.
 */
#include "window/board/BoardView.h"

#include "game/GameModel.h"
#include "window/board/Artwork.h"
#include "window/app/Twips.h"

#include <QMouseEvent>
#include <QPainter>

namespace kestrin::window {

namespace boardGeometry {

// Cells run row by row, ten to a row: index 23 is column 3, row 2, so its corner lies at 1515,
// 1080 in twips.
QRect cell(int index) { return twipsRect(75 + 480 * (index % 10), 120 + 480 * (index / 10), 480, 480); }

QRect stone(int index) { return QRect(cell(index).topLeft(), QSize(artwork::kStoneSize, artwork::kStoneSize)); }

QRect marker(int index) { return QRect(cell(index).topLeft() - QPoint(4, 4), QSize(px(495), px(495))); }

QPoint centre(int index)
{
    const QRect c = cell(index);
    return {c.x() + c.width() / 2, c.y() + c.height() / 2};
}

QRect token()
{
    return QRect(twipsRect(5835, 2490, 390, 390).topLeft(), QSize(artwork::kStoneSize, artwork::kStoneSize));
}

// Reverses cell(): a point in column 3 of row 2 gives 23, a point off the board -1.
int cellAt(QPoint at)
{
    const QRect first = cell(0);
    const int column = (at.x() - first.x()) / first.width();
    const int row = (at.y() - first.y()) / first.height();
    // Integer division rounds toward zero, so a point just left of or above the board also gives
    // 0; hence the comparison with the corner itself.
    if (at.x() < first.x() || at.y() < first.y() || column > 9 || row > 9)
        return -1;
    return 10 * row + column;
}

}  // namespace boardGeometry

namespace {

const QColor kYellow(255, 255, 0);

}  // namespace

BoardView::BoardView(const game::GameModel& model, QWidget* parent)
    : QWidget(parent), m_model(model), m_wood(artwork::boardBackground())
{
    setObjectName(QStringLiteral("Board"));
    setMouseTracking(true);
    // Qt then no longer clears the background, so paintEvent must fill the widget itself, wood
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (parent)
        setGeometry(parent->rect());
    connect(&model, &game::GameModel::boardChanged, this, qOverload<>(&QWidget::update));
    connect(&model, &game::GameModel::changed, this, qOverload<>(&QWidget::update));
}

// Pictures are made on first use and kept. The player must be 1 or 2, as player - 1 is the index.
const QPixmap& BoardView::stonePicture(int player, bool lastMove)
{
    QPixmap& picture = m_stones[player - 1][lastMove];
    if (picture.isNull())
        picture = artwork::stone(player, lastMove);
    return picture;
}

// MakeMove reads this too: while it is false a move is refused, even if the model would take it.
bool BoardView::markerShown() const { return m_model.takesMove() && !m_moveUnderWay; }

std::optional<QLine> BoardView::winLine() const
{
    const auto& line = m_model.result().line;
    if (!line)
        return std::nullopt;
    return QLine(boardGeometry::centre(line->start), boardGeometry::centre(line->end));
}

int BoardView::tokenInFront() const { return m_model.currentPlayer() == 1 ? 1 : 2; }

// The last move's cell reacts although it holds a stone. The index is tested before the model is
// asked, because cellAt gives -1 off the board.
bool BoardView::cellReacts(int index) const
{
    return m_cellsEnabled && game::isCell(index) &&
           (m_model.stone(index) == game::Stone::Empty || m_model.lastMove() == index);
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

// Needs no repaint, since paintEvent does not use this flag.
void BoardView::setCellsEnabled(bool enabled) { m_cellsEnabled = enabled; }

void BoardView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawPixmap(0, 0, m_wood);
    for (int i = 0; i < game::kCellCount; ++i) {
        const int owner = game::ownerOf(m_model.stone(i));
        if (owner != 0)
            p.drawPixmap(boardGeometry::stone(i).topLeft(), stonePicture(owner, m_model.lastMove() == i));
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
        // The inset of 1.5 is half the yellow pen, which keeps that stroke inside the marker
        // square; the 4.5 wide rim reaches 0.75 beyond it.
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
    const int index = boardGeometry::cellAt(event->position().toPoint());
    if (!cellReacts(index) || index == m_markerCell)
        return;
    m_markerCell = index;
    update();
    emit markerMoved(index);
}

void BoardView::mousePressEvent(QMouseEvent* event)
{
    const int index = boardGeometry::cellAt(event->position().toPoint());
    m_pressedCell = event->button() == Qt::LeftButton && cellReacts(index) ? index : -1;
}

void BoardView::mouseReleaseEvent(QMouseEvent* event)
{
    const int pressed = m_pressedCell;
    // Cleared before the signal goes out, so one press gives one click at most.
    m_pressedCell = -1;
    if (event->button() == Qt::LeftButton && pressed >= 0 &&
        boardGeometry::cellAt(event->position().toPoint()) == pressed)
        emit cellClicked(pressed);
}

}  // namespace kestrin::window
