#pragma once
// A real main window on the offscreen platform, its boxes answered by a script, its game
// files in a temporary folder.

#include "Controls.h"
#include "GameFileOf.h"
#include "ScriptedPrompt.h"
#include "CellAt.h"
#include "MoveWait.h"
#include "MailSettled.h"
#include "game/GameFile.h"
#include "window/board/BoardView.h"
#include "window/app/GameWindow.h"
#include "window/app/Activation.h"
#include "session/ExitStep.h"
#include "window/board/NewGames.h"
#include "window/help/ContextHelp.h"
#include "session/ReplyScan.h"
#include "window/tray/IconTray.h"
#include "window/tray/TrayPresenter.h"
#include "window/options/OptionsPane.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace kestrin::window::testing {

class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        auto prompt = std::make_unique<ScriptedPrompt>();
        m_prompt = prompt.get();
        m_game = std::make_unique<GameWindow>(std::move(prompt));
        m_game->startUpWithArguments({});
        m_game->show();
        control<QLineEdit>(*m_game, "Txt_FilePath").setText(path());
    }

    QString path(const QString& name = QStringLiteral("game.kgm")) const { return m_dir.filePath(name); }
    GameWindow& game() { return *m_game; }
    OptionsPane& options() { return m_game->options(); }
    settings::OptionsModel& model() { return m_game->optionsModel(); }

    /// A game file as a save leaves it.
    static game::GameFileContents fileOf(uint8_t turn, uint8_t player, const std::string& p1, const std::string& p2,
                                         uint8_t style)
    {
        return gameFileOf(turn, player, p1, p2, style);
    }
    void write(const game::GameFileContents& f, const QString& file = {})
    {
        int stones = 0;
        ASSERT_TRUE(game::saveGameFile(file.isEmpty() ? path() : file, f, stones));
    }
    game::GameFileContents read()
    {
        auto f = game::loadGameFile(path());
        EXPECT_TRUE(f.has_value());
        return f.value_or(game::GameFileContents{});
    }
    void load() { control<QAction>(*m_game, "actLoad").trigger(); }
    /// Opens the options pane as the player does, which makes its controls.
    void openPane()
    {
        if (!options().isOpen())
            QTest::mouseClick(&control<QPushButton>(*m_game, "Btn_Options"), Qt::LeftButton);
    }
    /// A click on a cell of the board, as the player gives it, and the move it asked for.
    void click(int cell)
    {
        QTest::mouseClick(&control<BoardView>(*m_game, "Board"), Qt::LeftButton, {},
                          boardGeometry::cell(game::cellAt(cell)).center());
        waitForMove(m_game->session());
    }
    /// Runs the window's events until the mail asked for has been answered and dealt with.
    bool mailSettled() { return testing::mailSettled(*m_game); }
    bool ownEnabled(const QWidget* w) const { return !w->testAttribute(Qt::WA_ForceDisabled); }
    const game::GameModel& gameModel() const { return m_game->model(); }

    QTemporaryDir m_dir;
    ScriptedPrompt* m_prompt = nullptr;
    std::unique_ptr<GameWindow> m_game;
};

}  // namespace kestrin::window::testing
