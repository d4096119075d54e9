#pragma once
// The program as a player starts it: a real main window over a real settings store and a real
// XDG data folder, both in a temporary folder of the test; boxes answered by script; the end
// of the program recorded instead of ending the test.

#include "GameFileOf.h"
#include "StoreView.h"
#include "ScriptedPrompt.h"
#include "CellAt.h"
#include "game/GameFile.h"
#include "window/app/GameWindow.h"
#include "window/app/Activation.h"
#include "session/ExitStep.h"
#include "window/board/NewGames.h"
#include "window/help/ContextHelp.h"
#include "session/ReplyScan.h"
#include "window/tray/IconTray.h"
#include "window/tray/TrayPresenter.h"
#include "window/options/OptionsPane.h"

#include <hivekeep/Registry.h>
#include <settings/StoredValue.h>

#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace kestrin::window::testing {

using hivekeep::RootKeys;

using kestrin::testing::StoreView;

inline hivekeep::Variant text(const char* s) { return std::string(s); }
inline hivekeep::Variant number(int32_t n) { return n; }

class DesktopFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_DATA_HOME", m_dir.filePath(QStringLiteral("data")).toUtf8());
    }
    void TearDown() override { m_game.reset(); }

    /// A new program instance, not yet started.
    GameWindow& makeGame()
    {
        m_game.reset();
        auto prompt = std::make_unique<ScriptedPrompt>();
        m_prompt = prompt.get();
        m_game = std::make_unique<GameWindow>(std::move(prompt));
        m_game->setProgramEnd([this] { ++m_ends; });
        m_ends = 0;
        return *m_game;
    }
    /// A new program instance through its start-up, as `kestrin arguments...` starts it.
    GameWindow& start(const QStringList& arguments = {}, std::deque<int> answers = {})
    {
        makeGame();
        m_prompt->answers = std::move(answers);
        m_game->startUpWithArguments(arguments);
        return *m_game;
    }

    /// Runs the start's work that waits for the window to show: the file type's.
    void finishStartUp()
    {
        QSignalSpy finished(m_game.get(), &GameWindow::startUpFinished);
        ASSERT_TRUE(finished.wait(5000));
    }

    QString path(const QString& name = QStringLiteral("game.kgm")) const { return m_dir.filePath(name); }
    void writeGame(const QString& file, uint8_t turn, uint8_t player, const std::string& p1, const std::string& p2,
                   uint8_t style)
    {
        int stones = 0;
        ASSERT_TRUE(game::saveGameFile(file, gameFileOf(turn, player, p1, p2, style), stones));
    }

    GameWindow& game() { return *m_game; }
    OptionsPane& pane() { return m_game->options(); }
    /// The pane with its controls made, as a part of the program that works on them makes them:
    /// opening it would repair its empty groups.
    OptionsPane& madePane()
    {
        pane().controls();
        return pane();
    }
    settings::OptionsModel& model() { return m_game->optionsModel(); }

    QTemporaryDir m_dir;
    ScriptedPrompt* m_prompt = nullptr;
    std::unique_ptr<GameWindow> m_game;
    int m_ends = 0;
};

}  // namespace kestrin::window::testing
