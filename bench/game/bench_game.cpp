// The game file's save and load on a real file, the pure codec, and the five-in-a-row search.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "game/GameFile.h"
#include "game/WinCheck.h"

using namespace kestrin::game;

namespace {

// A draw-like board: 100 stones in pairs that never make five.
Cells fullBoard()
{
    Cells cells;
    for (int i = 0; i < kCellCount; ++i)
        cells[std::size_t(i)] = (i / 10 + (i % 10) / 2) % 2 == 0 ? "1" : "2";
    cells[99] = "20";
    return cells;
}

GameFileContents midGame()
{
    GameFileContents g;
    g.turnNumber = 30;
    g.currentPlayer = 1;
    g.cells = fullBoard();
    for (int i = 60; i < 100; ++i)
        g.cells[std::size_t(i)].clear();
    g.cells[59] = "20";
    g.player1Name = "Zoë";
    g.player2Name = "Bob";
    g.message = std::string(100, 'm');
    g.gameStyle = 1;
    return g;
}

void BM_SaveGameFile(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("bench.kgm");
    const GameFileContents game = midGame();
    int stones = 0;
    for (auto _ : state) {
        if (!saveGameFile(path, game, stones))
            state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_SaveGameFile)->Unit(benchmark::kMicrosecond);

void BM_LoadGameFile(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("bench.kgm");
    int stones = 0;
    saveGameFile(path, midGame(), stones);
    for (auto _ : state)
        benchmark::DoNotOptimize(loadGameFile(path));
}
BENCHMARK(BM_LoadGameFile)->Unit(benchmark::kMicrosecond);

void BM_EncodeDecode(benchmark::State& state)
{
    const GameFileContents game = midGame();
    const std::vector<unsigned char> old = encodeGameFile({}, game, false);
    for (auto _ : state) {
        auto bytes = encodeGameFile(old, game, false);
        benchmark::DoNotOptimize(decodeGameFile(bytes));
    }
}
BENCHMARK(BM_EncodeDecode)->Unit(benchmark::kMicrosecond);

void BM_FindFiveInARow(benchmark::State& state)
{
    Board cells{};
    switch (state.range(0)) {
    case 0:  // empty board
        break;
    case 1:  // full board, no line: the whole search
        cells = boardFromCells(fullBoard()).board;
        break;
    case 2:  // the last line the search tries
        for (int i : {59, 68, 77, 86, 95})
            cells[std::size_t(i)] = Stone::Blue;
        break;
    case 3:  // the first line it tries
        for (int i : {0, 10, 20, 30, 40})
            cells[std::size_t(i)] = Stone::Red;
        break;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(findFiveInARow(cells, 20));
}
BENCHMARK(BM_FindFiveInARow)->ArgName("board")->DenseRange(0, 3);

}  // namespace

BENCHMARK_MAIN();
