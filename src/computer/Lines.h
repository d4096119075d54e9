#pragma once
// The board as the stronger levels see it: every five-cell stretch of a row, column or
// diagonal (a "window", as the win check's lines are) with how many stones of each side it
// holds, kept up to date stone by stone. A window that holds stones of one side only is what
// that side can still make a five of; how full it is tells a four, a three (straight or broken)
// and so on, in all four directions at once. Internal to the computer library.

#include <array>
#include <cstdint>

#include "game/Board.h"

namespace kestrin::computer::lines {

constexpr int kCells = game::kCellCount;
constexpr int kSide = 10;
/// 60 down the columns, 60 along the rows, 36 on each diagonal.
constexpr int kWindows = 192;
/// A cell lies in at most five windows per direction.
constexpr int kMaxWindowsPerCell = 20;

/// What a window of only one side's stones is worth to that side, by how many it holds: when
/// that side is to move, and when it waits. The fuller, the more; the mover can make more of it.
constexpr std::array<int, 6> kWorthToMove{0, 3, 24, 200, 3000, 0};
constexpr std::array<int, 6> kWorthWaiting{0, 2, 14, 120, 2400, 0};

/// Side 0 and side 1; the board's red stones are side 0.
constexpr int other(int side) { return side ^ 1; }
int sideOf(game::Stone stone);
game::Stone stoneOf(int side);

struct Tables {
    std::array<std::array<int8_t, 5>, kWindows> cells;
    std::array<std::array<uint8_t, kMaxWindowsPerCell>, kCells> windowsOf;
    std::array<uint8_t, kCells> windowCount;
    /// The other cells within two rows and two columns of a cell.
    std::array<std::array<int8_t, 24>, kCells> near;
    std::array<uint8_t, kCells> nearCount;
    std::array<std::array<uint64_t, 2>, kCells> zobrist;
};
extern const Tables kTables;
inline const Tables& tables() { return kTables; }

/// A game in progress, made and unmade one stone at a time, with no allocation.
class Position {
public:
    explicit Position(const game::Board& board);

    int at(int cell) const { return m_cells[std::size_t(cell)]; }  // -1 empty, else the side
    bool empty(int cell) const { return m_cells[std::size_t(cell)] < 0; }
    int stones() const { return m_stones; }
    uint64_t hash() const { return m_hash; }
    /// Stones of `side` in window `w`.
    int count(int w, int side) const { return m_count[std::size_t(w)][std::size_t(side)]; }
    /// A window of only `side`'s stones holding `n` of them.
    bool pure(int w, int side, int n) const { return count(w, side) == n && count(w, other(side)) == 0; }
    /// Windows where `side` needs one stone more for five.
    int fours(int side) const { return m_fours[std::size_t(side)]; }
    /// Windows where `side` has three stones and the opponent none.
    int threes(int side) const { return m_threes[std::size_t(side)]; }
    /// The windows' worth for `side` when it is to move, and when it waits (see Shapes.h).
    int worthToMove(int side) const { return m_worth[std::size_t(side)][0]; }
    int worthWaiting(int side) const { return m_worth[std::size_t(side)][1]; }
    /// Whether `side` has five in a row.
    bool won(int side) const { return m_fives[std::size_t(side)] > 0; }
    /// Stones within two rows and columns of the cell (moves are tried only near stones).
    int neighbours(int cell) const { return m_near[std::size_t(cell)]; }

    void play(int cell, int side);
    void undo(int cell);

    /// The cells where `side` makes five now, at most `max` of them, distinct; returns how many.
    int winningCells(int side, int* out, int max) const;
    /// Whether a stone of `side` at the empty `cell` makes five.
    bool makesFive(int cell, int side) const;
    /// Windows through the empty `cell` that a stone of `side` would turn into fours.
    int foursMadeBy(int cell, int side) const;

private:
    void tally(int side, int own, int sign);
    void change(int w, int side, int sign);

    std::array<int8_t, kCells> m_cells;
    std::array<std::array<uint8_t, 2>, kWindows> m_count{};
    std::array<uint8_t, kCells> m_near{};
    std::array<int, 2> m_fours{};
    std::array<int, 2> m_fives{};
    std::array<int, 2> m_threes{};
    std::array<std::array<int, 2>, 2> m_worth{};
    uint64_t m_hash = 0;
    int m_stones = 0;
};

}  // namespace kestrin::computer::lines
