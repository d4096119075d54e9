// The windows' tallies kept stone by stone must be those of the same board counted afresh,
// whatever the order of plays and undos, full board and fives included.
#include "Lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

using namespace kestrin;
using computer::lines::Position;

namespace {

void expectSameTallies(const Position& kept, const game::Board& board, const char* when)
{
    const Position fresh(board);
    EXPECT_EQ(kept.stones(), fresh.stones()) << when;
    EXPECT_EQ(kept.hash(), fresh.hash()) << when;
    for (int side = 0; side < 2; ++side) {
        EXPECT_EQ(kept.fours(side), fresh.fours(side)) << when << ", side " << side;
        EXPECT_EQ(kept.threes(side), fresh.threes(side)) << when << ", side " << side;
        EXPECT_EQ(kept.worthToMove(side), fresh.worthToMove(side)) << when << ", side " << side;
        EXPECT_EQ(kept.worthWaiting(side), fresh.worthWaiting(side)) << when << ", side " << side;
        EXPECT_EQ(kept.won(side), fresh.won(side)) << when << ", side " << side;
    }
    for (int cell = 0; cell < game::kCellCount; ++cell)
        ASSERT_EQ(kept.neighbours(cell), fresh.neighbours(cell)) << when << ", cell " << cell;
    for (int w = 0; w < computer::lines::kWindows; ++w) {
        ASSERT_EQ(kept.count(w, 0), fresh.count(w, 0)) << when << ", window " << w;
        ASSERT_EQ(kept.count(w, 1), fresh.count(w, 1)) << when << ", window " << w;
    }
}

// Random games to a full board (fives do not stop them: the tallies must hold past five too),
// then taken back stone by stone in an order of their own.
TEST(ComputerLines, TalliesKeptStoneByStoneMatchTheBoardCountedAfresh)
{
    std::mt19937 rng(19);
    for (int game = 0; game < 20; ++game) {
        std::vector<int> cells(game::kCellCount);
        std::iota(cells.begin(), cells.end(), 0);
        std::shuffle(cells.begin(), cells.end(), rng);
        game::Board board{};
        Position kept(board);
        for (std::size_t i = 0; i < cells.size(); ++i) {
            // Runs of one colour now and then, so that fours and fives are made, not only mixed windows.
            const int side = (i / (game % 3 + 1)) % 2;
            kept.play(cells[i], side);
            board[std::size_t(cells[i])] = computer::lines::stoneOf(side);
            expectSameTallies(kept, board, "after a play");
        }
        std::shuffle(cells.begin(), cells.end(), rng);
        for (int cell : cells) {
            kept.undo(cell);
            board[std::size_t(cell)] = game::Stone::Empty;
            expectSameTallies(kept, board, "after an undo");
        }
    }
}

}  // namespace
