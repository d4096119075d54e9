/*
 * Finds fours, double fours and threes from the window counts that Position keeps, playing a trial
 * stone where a shape depends on one. twoFives is the shared test: doubleFourCells applies it to
 * the board as it stands, makesThree to the board after one more stone. Each trial play is matched
 * by an undo, so the caller's position comes back unchanged.
 */
#include "Shapes.h"

#include <algorithm>
#include <array>

namespace kestrin::computer::shapes {
namespace {

using lines::kCells;
using lines::other;
using lines::Position;

}  // namespace

int fivesThrough(const Position& position, int cell, int side, int* out)
{
    const lines::Tables& t = lines::tables();
    int found = 0;
    for (int i = 0; i < t.windowCount[std::size_t(cell)]; ++i) {
        const int w = t.windowsOf[std::size_t(cell)][std::size_t(i)];
        if (!position.pure(w, side, 4))
            continue;
        for (int k = 0; k < 5; ++k) {
            const int c = t.cells[std::size_t(w)][std::size_t(k)];
            // Two windows can lack the same cell: with stones on 0, 1, 2, 3 and 5, windows 0-4 and
            // 1-5 both need 4, which counts once.
            if (!position.empty(c) || (found == 1 && out[0] == c))
                continue;
            out[found++] = c;
            if (found == 2)
                return found;
        }
    }
    return found;
}

int evaluate(const Position& position, int side)
{
    // With one window of three each, the mover gets 200 - 120 = 80.
    return position.worthToMove(side) - position.worthWaiting(other(side));
}

namespace {

bool twoFives(Position& position, int cell, int side, bool hadFour)
{
    position.play(cell, side);
    int wins[2];
    // An earlier four may lie away from the new stone, so then the whole board is scanned.
    // Example: 42, 43 and 44 plus a stone on 45 give fives at 41 and 46.
    const bool two =
        hadFour ? position.winningCells(side, wins, 2) >= 2 : fivesThrough(position, cell, side, wins) >= 2;
    position.undo(cell);
    return two;
}

}  // namespace

int doubleFourCells(Position& position, int side, int* out, int max)
{
    if (position.threes(side) == 0)
        return 0;
    // Only a cell of a window of three makes a four.
    const lines::Tables& t = lines::tables();
    // A cell can lie in several windows of three; marking it avoids repeat trials and duplicate
    // results.
    std::array<bool, kCells> tried{};
    const bool hadFour = position.fours(side) > 0;
    int found = 0;
    for (int w = 0; w < lines::kWindows && found < max; ++w) {
        if (!position.pure(w, side, 3))
            continue;
        for (int k = 0; k < 5 && found < max; ++k) {
            const int cell = t.cells[std::size_t(w)][std::size_t(k)];
            if (!position.empty(cell) || tried[std::size_t(cell)])
                continue;
            tried[std::size_t(cell)] = true;
            if (twoFives(position, cell, side, hadFour))
                out[found++] = cell;
        }
    }
    // In index order, as callers choose ties by it.
    std::sort(out, out + found);
    // If max stopped the scan, these are the first cells found in window order, not necessarily
    // the lowest indexes.
    return found;
}

bool makesThree(Position& position, int cell, int side)
{
    const lines::Tables& t = lines::tables();
    if (position.fours(side) > 0)
        return false;  // a five is there to make: nothing else counts
    bool grows = false;
    for (int i = 0; i < t.windowCount[std::size_t(cell)] && !grows; ++i)
        grows = position.pure(t.windowsOf[std::size_t(cell)][std::size_t(i)], side, 2);
    if (!grows)
        return false;
    position.play(cell, side);
    bool three = false;
    // The new three runs through the cell: its open or double four is in one of its windows.
    for (int i = 0; i < t.windowCount[std::size_t(cell)] && !three; ++i) {
        const int w = t.windowsOf[std::size_t(cell)][std::size_t(i)];
        if (!position.pure(w, side, 3))
            continue;
        for (int k = 0; k < 5 && !three; ++k) {
            const int c = t.cells[std::size_t(w)][std::size_t(k)];
            three = position.empty(c) && twoFives(position, c, side, false);
        }
    }
    position.undo(cell);
    return three;
}

}  // namespace kestrin::computer::shapes
