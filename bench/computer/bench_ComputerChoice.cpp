// Time for the computer to choose its cell: it answers inside the load, so it must be instant.
#include "computer/ComputerChoice.h"

#include <benchmark/benchmark.h>

#include <string>

using kestrin::computer::chooseComputerCell;
using kestrin::game::Board;
using kestrin::game::Stone;

namespace {

// Rows of a board: '.' empty, 'H' human, 'C' computer.
Board parse(const char* rows)
{
    Board cells{};
    for (int i = 0; i < 100; ++i) {
        if (rows[i] == 'H' || rows[i] == 'C')
            cells[std::size_t(i)] = rows[i] == 'H' ? Stone::Red : Stone::Blue;
    }
    return cells;
}

// Turn 12: scattered stones with no run of two to block or extend, so every run pass scans the
// whole board before the free-neighbour rule answers.
const char* const kMidGame = "H.C.H.C.H."
                             ".........."
                             "C.H.C.H.C."
                             ".........."
                             "H.C.H.C.H."
                             ".........."
                             "C.H.C.H.C."
                             ".........."
                             "..H..C..H."
                             "..........";

// Turn 50, one cell left: every pass walks a crowded board.
const char* const kNearlyFull = "HHCCHHCCHH"
                                "CCHHCCHHCC"
                                "HHCCHHCCHH"
                                "CCHHCCHHCC"
                                "HHCCHHCCHH"
                                "CCHHCCHHCC"
                                "HHCCHHCCHH"
                                "CCHHCCHHCC"
                                "HHCCHHCCHH"
                                "CCHHCCHHH.";

void choose(benchmark::State& state, const char* rows, int turn)
{
    const Board cells = parse(rows);
    for (auto _ : state)
        benchmark::DoNotOptimize(chooseComputerCell(cells, turn));
    const auto cell = chooseComputerCell(cells, turn);
    state.SetLabel(cell ? "plays " + std::to_string(cell->index()) : std::string("plays nothing"));
}

void BM_MidGame(benchmark::State& state) { choose(state, kMidGame, 12); }
void BM_NearlyFull(benchmark::State& state) { choose(state, kNearlyFull, 50); }

}  // namespace

BENCHMARK(BM_MidGame);
BENCHMARK(BM_NearlyFull);
BENCHMARK_MAIN();
