#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

namespace kestrin::game {

/// Rows and columns of the board.
constexpr int kBoardSide = 10;
constexpr int kCellCount = kBoardSide * kBoardSide;

constexpr bool isCell(int index) { return index >= 0 && index < kCellCount; }

/// A cell of the board: index 10 * row + column, row 0 at the top, column 0 at the left.
/// Made only through the checked factories, so a number from a click, a key or the computer is
/// checked once where it comes in, and a cell in hand is always on the board.
class Cell {
public:
    /// The cell at `index`, or nothing outside 0..99.
    static constexpr std::optional<Cell> fromIndex(int index)
    {
        if (!isCell(index))
            return std::nullopt;
        return Cell(index);
    }
    /// The cell at `row` and `column`, or nothing when either lies outside 0..9.
    static constexpr std::optional<Cell> at(int row, int column)
    {
        if (row < 0 || row >= kBoardSide || column < 0 || column >= kBoardSide)
            return std::nullopt;
        return Cell(kBoardSide * row + column);
    }
    /// Every cell, in index order.
    static constexpr std::array<Cell, kCellCount> all() { return allOf(std::make_index_sequence<kCellCount>()); }

    constexpr int index() const { return m_index; }
    constexpr int row() const { return m_index / kBoardSide; }
    constexpr int column() const { return m_index % kBoardSide; }

    constexpr bool operator==(const Cell&) const = default;
    /// Index order, as the board is walked.
    constexpr bool operator<(const Cell& other) const { return m_index < other.m_index; }

private:
    constexpr explicit Cell(int index) : m_index(static_cast<uint8_t>(index)) {}

    template <std::size_t... I>
    static constexpr std::array<Cell, sizeof...(I)> allOf(std::index_sequence<I...>)
    {
        return {Cell(int(I))...};
    }

    uint8_t m_index;
};

}  // namespace kestrin::game
