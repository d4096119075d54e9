// Time of a whole Single Player round on the offscreen platform: the human's click, the save
// and load, the computer's choice, its move saved, loaded and drawn. Both moves pause by
// design (10 + 5 ms each against the computer, 30 ms in all); the rest is the program's own.

#include "window/board/BoardView.h"
#include "window/app/GameWindow.h"
#include "window/options/OptionsPane.h"

#include "MoveWait.h"

#include <QApplication>
#include <QEventLoop>
#include <QDir>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

using kestrin::window::GameWindow;
using kestrin::window::Prompt;

class SilentPrompt final : public Prompt {
public:
    int message(const QString&, const QString&, Buttons, Icon) override { return Ok; }
    QString input(const QString&, const QString&, const QString&) override { return {}; }
};

void click(QWidget* w, QPointF at)
{
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

void click(QWidget* w) { click(w, QPointF(w->width() / 2.0, w->height() / 2.0)); }

struct SinglePlayer {
    QTemporaryDir dir;
    std::unique_ptr<GameWindow> game;
    int next = 0;

    /// `fileFolder` empty: the game file beside the settings in a temporary folder on disk.
    explicit SinglePlayer(const QString& fileFolder = {})
        : dir(fileFolder.isEmpty() ? QDir::tempPath() + QStringLiteral("/kestrin-bench-XXXXXX")
                                   : fileFolder + QStringLiteral("/kestrin-bench-XXXXXX"))
    {
        // The pane's close writes the settings: into a store of this run only.
        qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
        game = std::make_unique<GameWindow>(std::make_unique<SilentPrompt>());
        game->startUpWithArguments({});
        game->show();
        game->controls().filePath->setText(dir.filePath(QStringLiteral("bench.kgm")));
        click(game->controls().optionsButton);
        click(game->options().controls().gameStyleButtons[2]);
        click(game->controls().optionsButton);
        click(game->controls().newButton);
    }
    // The human's next cell: an empty one, walked in a scattered order.
    void clickNextCell()
    {
        for (;;) {
            const auto cell = *kestrin::game::Cell::fromIndex((next++ * 37) % 100);
            if (game->model().stone(cell) == kestrin::game::Stone::Empty) {
                click(game->controls().board, kestrin::window::boardGeometry::cell(cell).center());
                // The human's move, then the computer's answer.
                waitForMove(game->session());
                return;
            }
        }
    }
};

// Argument 0: the game file on the temporary folder's disk, where every save waits for the
// disk (the save is atomic and durable); 1: on /dev/shm, which leaves the program's own cost.
void BM_SinglePlayerRound(benchmark::State& state)
{
    const bool memory = state.range(0) == 1;
    if (memory && !QDir(QStringLiteral("/dev/shm")).exists()) {
        state.SkipWithError("no /dev/shm");
        return;
    }
    SinglePlayer g(memory ? QStringLiteral("/dev/shm") : QString());
    int rounds = 0;
    for (auto _ : state) {
        if (g.game->model().result().isOver() || rounds == 20) {
            state.PauseTiming();
            click(g.game->controls().newButton);
            g.next = 0;
            rounds = 0;
            state.ResumeTiming();
        }
        g.clickNextCell();
        ++rounds;
    }
    state.counters["prescribed_pauses_ms"] = 30;
}
BENCHMARK(BM_SinglePlayerRound)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
