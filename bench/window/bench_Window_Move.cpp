// Time of a whole move in a Local game, click to reloaded board, on the offscreen platform.
// The move pauses 5 ms by design; the rest is the program's own cost.

#include "game/GameFile.h"
#include "window/board/BoardView.h"
#include "window/app/GameWindow.h"
#include "window/options/OptionsPane.h"

#include "MoveWait.h"

#include <QAction>
#include <QEventLoop>
#include <QLineEdit>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>

namespace {

using kestrin::window::GameWindow;
using kestrin::window::Prompt;

// Any box would stop a benchmark run: none is expected, and each one answers at once.
class SilentPrompt final : public Prompt {
public:
    int message(const QString&, const QString&, Buttons, Icon) override { return Ok; }
    QString input(const QString&, const QString&, const QString&) override { return {}; }
};

struct LocalGame {
    QTemporaryDir dir;
    GameWindow game{std::make_unique<SilentPrompt>()};
    int moves = 0;

    LocalGame()
    {
        game.startUpWithArguments({});
        game.show();
        game.controls().filePath->setText(dir.filePath(QStringLiteral("bench.kgm")));
        restart();
    }
    // A fresh Local game; eight moves never make five, so the game restarts every eight.
    void restart()
    {
        kestrin::game::GameFileContents f;
        f.turnNumber = 1;
        f.currentPlayer = 1;
        f.player1Name = "Ann";
        f.player2Name = "Bob";
        f.gameStyle = 1;
        int stones = 0;
        kestrin::game::saveGameFile(game.controls().filePath->text(), f, stones);
        game.controls().actions.load->trigger();
        moves = 0;
    }
    kestrin::game::Cell nextCell() { return *kestrin::game::Cell::fromIndex((moves++ * 13) % 100); }
};

void BM_WholeLocalMove(benchmark::State& state)
{
    LocalGame g;
    for (auto _ : state) {
        if (g.moves == 8) {
            state.PauseTiming();
            g.restart();
            state.ResumeTiming();
        }
        QTest::mouseClick(g.game.controls().board, Qt::LeftButton, {},
                          kestrin::window::boardGeometry::cell(g.nextCell()).center());
        waitForMove(g.game.session());
    }
}
BENCHMARK(BM_WholeLocalMove)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// One paint of the whole board with its stones, as every move repaints it.
void BM_PaintBoard(benchmark::State& state)
{
    LocalGame g;
    for (int i = 0; i < 8; ++i) {
        QTest::mouseClick(g.game.controls().board, Qt::LeftButton, {},
                          kestrin::window::boardGeometry::cell(g.nextCell()).center());
        waitForMove(g.game.session());
    }
    QPixmap canvas(g.game.controls().board->size());
    for (auto _ : state)
        g.game.controls().board->render(&canvas);
}
BENCHMARK(BM_PaintBoard)->Unit(benchmark::kMillisecond);

void BM_Load(benchmark::State& state)
{
    LocalGame g;
    for (auto _ : state)
        g.game.session().load();
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);

}  // namespace
