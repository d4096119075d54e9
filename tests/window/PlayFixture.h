#pragma once
// A real main window over a real settings store in a temporary $XDG_CONFIG_HOME and a game
// file in a temporary folder; message boxes are answered by script and recorded.

#include "Controls.h"
#include "CellAt.h"
#include "MoveWait.h"
#include "MailSettled.h"
#include "game/GameFile.h"
#include "window/board/BoardView.h"
#include "window/dialogs/Prompt.h"
#include "window/app/GameWindow.h"
#include "window/app/Activation.h"
#include "session/ExitStep.h"
#include "window/board/NewGames.h"
#include "window/help/ContextHelp.h"
#include "session/ReplyScan.h"
#include "window/tray/IconTray.h"
#include "window/tray/TrayPresenter.h"
#include "window/options/OptionsPane.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <deque>
#include <memory>

namespace kestrin::window::testing {

/// Answers every box with the next scripted answer (OK when none is left) and keeps the texts.
class RecordingPrompt final : public Prompt {
public:
    int message(const QString& text, const QString&, Buttons, Icon) override
    {
        m_messages.push_back(text);
        if (m_answers.empty())
            return Ok;
        const int a = m_answers.front();
        m_answers.pop_front();
        return a;
    }
    QString input(const QString&, const QString&, const QString& defaultText) override { return defaultText; }

    std::deque<int> m_answers;
    QStringList m_messages;
};

/// A left click at `at` in `w`, as the window system delivers it.
inline void click(QWidget* w, QPointF at)
{
    const QPointF global = w->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

/// A left click in the middle of `w`.
inline void click(QWidget* w) { click(w, QPointF(w->width() / 2.0, w->height() / 2.0)); }

/// One key press and release on `w`, with the text it types.
inline void key(QWidget* w, Qt::Key k, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
}

/// Types `text` into `w` character by character.
inline void type(QWidget* w, const QString& text)
{
    for (const QChar c : text)
        key(w, Qt::Key_unknown, QString(c));
}

class PlayFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toUtf8());
        auto prompt = std::make_unique<RecordingPrompt>();
        m_prompt = prompt.get();
        m_game = std::make_unique<GameWindow>(std::move(prompt));
        control<QLineEdit>(game(), "Txt_FilePath").setText(filePath());
        game().activation().setWindowPlaced(true);  // the tests place the window themselves
        game().show();
    }
    void TearDown() override { m_game.reset(); }

    GameWindow& game() { return *m_game; }
    OptionsPane& options() { return m_game->options(); }
    settings::OptionsModel& model() { return m_game->optionsModel(); }
    const game::GameModel& gameModel() const { return m_game->model(); }
    /// A click on a cell of the board, as the player gives it, and the move it asked for.
    void clickCell(int cell)
    {
        click(&control<BoardView>(*m_game, "Board"), boardGeometry::cell(game::cellAt(cell)).center());
        waitForMove(m_game->session());
    }
    QString filePath() const { return m_dir.filePath(QStringLiteral("Kestrin.kgm")); }
    game::GameFileContents file() const
    {
        const auto f = game::loadGameFile(filePath());
        return f ? *f : game::GameFileContents{};
    }
    /// Chooses a game style as a player does: opens the pane, clicks the style, closes it.
    void chooseStyle(int style)
    {
        openPane();
        click(&optionButton(options(), "OptSet4", style));
        closePane();
    }
    void openPane()
    {
        if (!options().isOpen())
            click(&control<QPushButton>(game(), "Btn_Options"));
    }
    void closePane()
    {
        if (options().isOpen())
            click(&control<QPushButton>(game(), "Btn_Options"));
    }

    QTemporaryDir m_dir;
    RecordingPrompt* m_prompt = nullptr;
    std::unique_ptr<GameWindow> m_game;
};

}  // namespace kestrin::window::testing
