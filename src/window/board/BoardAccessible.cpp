/*
 * Presents the painted board to screen readers as a table of cells. Once makeBoardAccessible has
 * installed boardFactory, Qt gets a BoardTable for a BoardView, and the table makes a BoardCell
 * when one is first asked for. Table and cells answer from the live board and model and hold no
 * game state, while a press on a cell goes back through BoardView::playAt. BoardAnnouncer works
 * the other way: it keeps a copy of the stones and the description, compares it with the model on
 * each signal and sends events for the differences.
 */
#include "window/board/BoardAccessible.h"

#include "game/GameModel.h"
#include "window/board/BoardView.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QPointer>

#include <array>

namespace kestrin::window {
namespace {

// Texts here share the one translation context "BoardAccessible", so a translation has to be filed
// under that name to be found.
QString tr(const char* text) { return QCoreApplication::translate("BoardAccessible", text); }

QString stoneName(game::Stone stone)
{
    switch (stone) {
    case game::Stone::Red:
        return tr("red");
    case game::Stone::Blue:
        return tr("blue");
    case game::Stone::Empty:
        break;
    }
    return tr("empty");
}

// Cells count from 0 and the spoken text from 1: row 0, column 9 is read as "row 1, column 10".
QString placeName(game::Cell cell) { return tr("row %1, column %2").arg(cell.row() + 1).arg(cell.column() + 1); }

class BoardTable;

// One cell: no object of its own, so it lives in Qt's cache under an id the table keeps.
class BoardCell final : public QAccessibleInterface,
                        public QAccessibleTableCellInterface,
                        public QAccessibleActionInterface {
public:
    BoardCell(BoardView* board, game::Cell cell) : m_board(board), m_cell(cell) {}

    bool isValid() const override { return m_board; }
    QObject* object() const override { return nullptr; }
    // A cell has no window of its own, so it gives that of the top-level widget that holds the
    // board.
    QWindow* window() const override { return m_board ? m_board->window()->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_board); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        if (!m_board)
            return {};
        if (t == QAccessible::Name)
            return cellAccessibleName(m_board->model(), m_cell);
        // With no move made yet, lastMove() is empty and equals no cell, so nothing is described.
        if (t == QAccessible::Description && m_board->model().lastMove() == m_cell)
            return tr("last move");
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!m_board)
            return {};
        // The geometry is relative to the board, but accessibility clients expect screen
        // coordinates; only the corner needs mapping.
        const QRect r = boardGeometry::cell(m_cell);
        return QRect(m_board->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!m_board)
            return s;
        s.focusable = true;
        // The cell is not a widget and cannot hold the focus itself. It counts as focused when the
        // board has the keys and the marker stands on it, so at most one cell is focused at a
        // time.
        s.focused = m_board->hasFocus() && m_board->markerCell() == m_cell;
        s.invisible = !m_board->isVisible();
        // A cell that would not take a click is reported as disabled, yet it stays focusable,
        // because the arrow keys walk over occupied cells too.
        s.disabled = !m_board->cellReacts(m_cell);
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The caller turns the void pointer straight back into the interface it asked for. With
        // several base classes these lie at different addresses, so the cast to the exact base
        // must come before the conversion to void*.
        if (type == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface*>(this);
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }

    bool isSelected() const override { return false; }
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return m_cell.column(); }
    int rowIndex() const override { return m_cell.row(); }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

    // Pressing a cell plays there, as a click or Enter on it does.
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        // A press can arrive for a cell reported as disabled; playAt tests the cell again and then
        // does nothing.
        if (name == pressAction() && m_board)
            m_board->playAt(m_cell);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // Turns null when the board widget is destroyed. The cell is held in Qt's cache and not by the
    // widget, so methods that use the board test this first.
    QPointer<BoardView> m_board;
    game::Cell m_cell;
};

class BoardTable final : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    // An id of 0 marks a cell whose interface has not been made yet.
    explicit BoardTable(BoardView* board) : QAccessibleWidget(board, QAccessible::Table) { m_cells.fill(0); }
    ~BoardTable() override
    {
        // The cells have no QObject whose end would clear them from Qt's cache, so the table that
        // registered them must delete them. Cells that were never asked for still have id 0 and
        // are passed over.
        for (QAccessible::Id id : m_cells)
            if (id)
                QAccessible::deleteAccessibleInterface(id);
    }

    // The cast holds because boardFactory makes a table only for a BoardView.
    BoardView* board() const { return static_cast<BoardView*>(widget()); }

    // Makes the cell's interface on the first request and returns the same one afterwards;
    // indexOfChild compares pointers and depends on that. It takes an optional so that the results
    // of fromIndex, at and cellAt can be passed in directly, an empty one giving null.
    QAccessibleInterface* cell(std::optional<game::Cell> at) const
    {
        if (!at)
            return nullptr;
        QAccessible::Id& id = m_cells[static_cast<size_t>(at->index())];
        if (!id)
            id = QAccessible::registerAccessibleInterface(new BoardCell(board(), *at));
        return QAccessible::accessibleInterface(id);
    }

    int childCount() const override { return game::kCellCount; }
    QAccessibleInterface* child(int index) const override { return cell(game::Cell::fromIndex(index)); }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // Looks only at cells already made and creates none: an interface that was never handed
        // out cannot be a child, and gets -1.
        for (int i = 0; i < game::kCellCount; ++i)
            if (m_cells[static_cast<size_t>(i)] &&
                QAccessible::accessibleInterface(m_cells[static_cast<size_t>(i)]) == child)
                return i;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        return cell(boardGeometry::cellAt(board()->mapFromGlobal(QPoint(x, y))));
    }
    QAccessibleInterface* focusChild() const override
    {
        // Keyboard focus inside the board is wherever the marker stands; without focus on the
        // board there is no focused child.
        return board()->hasFocus() ? cell(board()->markerCell()) : nullptr;
    }
    QString text(QAccessible::Text t) const override
    {
        // A description set on the widget itself takes precedence; the one built from the game
        // fills in only when that is empty.
        if (t == QAccessible::Description && board()->accessibleDescription().isEmpty())
            return boardAccessibleDescription(board()->model());
        return QAccessibleWidget::text(t);
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override { return cell(game::Cell::at(row, column)); }
    int selectedCellCount() const override { return 0; }
    QList<QAccessibleInterface*> selectedCells() const override { return {}; }
    QString columnDescription(int column) const override { return tr("column %1").arg(column + 1); }
    QString rowDescription(int row) const override { return tr("row %1").arg(row + 1); }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    // Column and row counts are plain numbers here and must agree with the limits of 0 and 9 at
    // which BoardView's keys stop.
    int columnCount() const override { return 10; }
    int rowCount() const override { return 10; }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

private:
    // Ids by cell index, filled on demand by cell(), which is const; hence mutable.
    mutable std::array<QAccessible::Id, game::kCellCount> m_cells;
};

// Returning null for any other object lets Qt go on to its other factories.
QAccessibleInterface* boardFactory(const QString&, QObject* object)
{
    if (auto* board = qobject_cast<BoardView*>(object))
        return new BoardTable(board);
    return nullptr;
}

// Tells screen readers what changed on the board: each cell whose stone changed, and the
// board's description when the last move or the win line is new.
class BoardAnnouncer final : public QObject {
public:
    // The board owns the announcer as its QObject parent, so the reference to it does not outlive
    // it. The state is remembered before connecting, so that the first signal is compared with the
    // position at the start. Both signals lead to the same slot: if one move sends both, the
    // second finds no difference and announces nothing.
    explicit BoardAnnouncer(BoardView& board) : QObject(&board), m_board(board)
    {
        remember();
        connect(&board.model(), &game::GameModel::boardChanged, this, &BoardAnnouncer::boardChanged);
        connect(&board.model(), &game::GameModel::changed, this, &BoardAnnouncer::boardChanged);
        connect(&board, &BoardView::markerMoved, this, &BoardAnnouncer::markerMoved);
    }

private:
    void remember()
    {
        for (const game::Cell cell : game::Cell::all())
            m_stones[static_cast<size_t>(cell.index())] = m_board.model().stone(cell);
        m_description = boardAccessibleDescription(m_board.model());
    }

    void boardChanged()
    {
        // The old state is copied before remember() overwrites it. This happens even when no
        // screen reader is active, so that one started later hears only what changes from then on
        // and not the moves it missed.
        const auto before = m_stones;
        const QString said = m_description;
        remember();
        // Without a screen reader nothing is told, and no accessible object is made (the first
        // one loads Qt's accessibility plugins).
        if (!QAccessible::isActive())
            return;
        // The cast relies on boardFactory having made this interface, which is why
        // makeBoardAccessible installs the factory before it creates an announcer.
        auto* table = static_cast<BoardTable*>(QAccessible::queryAccessibleInterface(&m_board));
        for (const game::Cell cell : game::Cell::all()) {
            const auto i = static_cast<size_t>(cell.index());
            if (before[i] == m_stones[i])
                continue;
            // One event goes out per changed cell: a single new stone sends one, clearing 30
            // stones sends 30.
            QAccessibleEvent event(table->cell(cell), QAccessible::NameChanged);
            QAccessible::updateAccessibility(&event);
        }
        // The text names the last move and the win line, so comparing the strings notices a change
        // in either.
        if (m_description != said) {
            QAccessibleEvent event(&m_board, QAccessible::DescriptionChanged);
            QAccessible::updateAccessibility(&event);
        }
    }

    void markerMoved(game::Cell cell)
    {
        // The mouse moves the marker too. Without the focus test, merely hovering over the board
        // would tell the reader that the focus had jumped there from another control.
        if (!QAccessible::isActive() || !m_board.hasFocus())
            return;
        auto* table = static_cast<BoardTable*>(QAccessible::queryAccessibleInterface(&m_board));
        QAccessibleEvent event(table->cell(cell), QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    }

    BoardView& m_board;
    std::array<game::Stone, game::kCellCount> m_stones{};
    QString m_description;
};

}  // namespace

QString cellAccessibleName(const game::GameModel& model, game::Cell cell)
{
    // Both texts go in with one arg() call, so a percent sign in the first could not be taken for
    // a placeholder of the second.
    return tr("%1, %2").arg(placeName(cell), stoneName(model.stone(cell)));
}

QString boardAccessibleDescription(const game::GameModel& model)
{
    // A won game may read "Last move: row 3, column 5, red. Five in a row from row 3, column 1 to
    // row 3, column 5". With neither a move nor a line the result is empty.
    QStringList parts;
    if (const auto last = model.lastMove())
        parts << tr("Last move: %1").arg(cellAccessibleName(model, *last));
    if (const auto& line = model.result().line)
        parts << tr("Five in a row from %1 to %2").arg(placeName(line->start), placeName(line->end));
    return parts.join(QStringLiteral(". "));
}

void makeBoardAccessible(BoardView& board)
{
    // The static runs its initialiser once, so the factory is installed a single time however many
    // boards are set up.
    static const bool installed = [] {
        QAccessible::installFactory(boardFactory);
        return true;
    }();
    Q_UNUSED(installed);
    board.setAccessibleName(tr("Board"));
    new BoardAnnouncer(board);
}

}  // namespace kestrin::window
