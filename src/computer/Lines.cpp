#include "Lines.h"

namespace kestrin::computer::lines {
namespace {

constexpr Tables build()
{
    Tables t{};
    // Start cells and steps as the win check walks them: columns, rows, down-right, down-left.
    struct Direction {
        int step;
        int firstRow, lastRow, firstColumn, lastColumn;
    };
    constexpr Direction kDirections[] = {{10, 0, 5, 0, 9}, {1, 0, 9, 0, 5}, {11, 0, 5, 0, 5}, {9, 0, 5, 4, 9}};
    int w = 0;
    for (const Direction& d : kDirections) {
        for (int row = d.firstRow; row <= d.lastRow; ++row) {
            for (int column = d.firstColumn; column <= d.lastColumn; ++column) {
                const int start = row * kSide + column;
                for (int k = 0; k < 5; ++k) {
                    const int cell = start + k * d.step;
                    t.cells[std::size_t(w)][std::size_t(k)] = int8_t(cell);
                    t.windowsOf[std::size_t(cell)][t.windowCount[std::size_t(cell)]++] = uint8_t(w);
                }
                ++w;
            }
        }
    }
    for (int cell = 0; cell < kCells; ++cell) {
        const int row = cell / kSide, column = cell % kSide;
        for (int dr = -2; dr <= 2; ++dr) {
            for (int dc = -2; dc <= 2; ++dc) {
                const int r = row + dr, c = column + dc;
                if ((dr == 0 && dc == 0) || r < 0 || r >= kSide || c < 0 || c >= kSide)
                    continue;
                t.near[std::size_t(cell)][t.nearCount[std::size_t(cell)]++] = int8_t(r * kSide + c);
            }
        }
    }
    // A fixed seed: the same position always has the same key, so searches repeat.
    uint64_t seed = 0x4b657374'72696e27ULL;
    auto next = [&seed] {
        uint64_t z = (seed += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    };
    for (auto& keys : t.zobrist) {
        keys[0] = next();
        keys[1] = next();
    }
    return t;
}

}  // namespace

// Built by the compiler: nothing to set up, nothing to guard when the search reads it.
extern constexpr Tables kTables = build();

int sideOf(game::Stone stone) { return stone == game::Stone::Red ? 0 : stone == game::Stone::Blue ? 1 : -1; }

game::Stone stoneOf(int side) { return side == 0 ? game::Stone::Red : game::Stone::Blue; }

Position::Position(const game::Board& board)
{
    m_cells.fill(-1);
    for (int cell = 0; cell < kCells; ++cell) {
        if (const int side = sideOf(board[std::size_t(cell)]); side >= 0)
            play(cell, side);
    }
}

// Adds (sign 1) or takes away (sign -1) what a window of `own` stones of `side` only counts
// for in the tallies.
inline void Position::tally(int side, int own, int sign)
{
    auto& worth = m_worth[std::size_t(side)];
    worth[0] += sign * kWorthToMove[std::size_t(own)];
    worth[1] += sign * kWorthWaiting[std::size_t(own)];
    if (own == 3)
        m_threes[std::size_t(side)] += sign;
    else if (own == 4)
        m_fours[std::size_t(side)] += sign;
    else if (own == 5)
        m_fives[std::size_t(side)] += sign;
}

// A stone of `side` added to (sign 1) or taken from (sign -1) window `w`: a window of its own
// only grows or shrinks, one of the opponent's only dies or comes back; a window of both
// sides' stones counts for nothing either way.
inline void Position::change(int w, int side, int sign)
{
    auto& n = m_count[std::size_t(w)];
    const int opp = other(side);
    const int before = n[std::size_t(side)];
    const int after = before + sign;
    if (n[std::size_t(opp)] == 0) {
        if (before > 0)
            tally(side, before, -1);
        if (after > 0)
            tally(side, after, 1);
    } else if (before == 0 || after == 0) {
        tally(opp, n[std::size_t(opp)], sign > 0 ? -1 : 1);
    }
    n[std::size_t(side)] = uint8_t(after);
}

void Position::play(int cell, int side)
{
    const Tables& t = tables();
    m_cells[std::size_t(cell)] = int8_t(side);
    m_hash ^= t.zobrist[std::size_t(cell)][std::size_t(side)];
    ++m_stones;
    for (int i = 0; i < t.windowCount[std::size_t(cell)]; ++i)
        change(t.windowsOf[std::size_t(cell)][std::size_t(i)], side, 1);
    for (int i = 0; i < t.nearCount[std::size_t(cell)]; ++i)
        ++m_near[std::size_t(t.near[std::size_t(cell)][std::size_t(i)])];
}

void Position::undo(int cell)
{
    const Tables& t = tables();
    const int side = m_cells[std::size_t(cell)];
    m_cells[std::size_t(cell)] = -1;
    m_hash ^= t.zobrist[std::size_t(cell)][std::size_t(side)];
    --m_stones;
    for (int i = 0; i < t.windowCount[std::size_t(cell)]; ++i)
        change(t.windowsOf[std::size_t(cell)][std::size_t(i)], side, -1);
    for (int i = 0; i < t.nearCount[std::size_t(cell)]; ++i)
        --m_near[std::size_t(t.near[std::size_t(cell)][std::size_t(i)])];
}

int Position::winningCells(int side, int* out, int max) const
{
    if (m_fours[std::size_t(side)] == 0)
        return 0;
    const Tables& t = tables();
    int found = 0;
    for (int w = 0; w < kWindows && found < max; ++w) {
        if (!pure(w, side, 4))
            continue;
        for (int k = 0; k < 5; ++k) {
            const int cell = t.cells[std::size_t(w)][std::size_t(k)];
            if (!empty(cell))
                continue;
            bool seen = false;
            for (int i = 0; i < found; ++i)
                seen = seen || out[i] == cell;
            if (!seen)
                out[found++] = cell;
        }
    }
    return found;
}

bool Position::makesFive(int cell, int side) const
{
    const Tables& t = tables();
    for (int i = 0; i < t.windowCount[std::size_t(cell)]; ++i) {
        if (pure(t.windowsOf[std::size_t(cell)][std::size_t(i)], side, 4))
            return true;
    }
    return false;
}

int Position::foursMadeBy(int cell, int side) const
{
    const Tables& t = tables();
    int made = 0;
    for (int i = 0; i < t.windowCount[std::size_t(cell)]; ++i)
        made += pure(t.windowsOf[std::size_t(cell)][std::size_t(i)], side, 3) ? 1 : 0;
    return made;
}

}  // namespace kestrin::computer::lines
