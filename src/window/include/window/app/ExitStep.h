#pragma once
#include "window/dialogs/Prompt.h"
#include <session/GameSession.h>
#include <QCoreApplication>
/// The exit step and the ways the desktop asks the program to end.

#include <functional>
#include <optional>

namespace kestrin::game {
class GameModel;
}
namespace kestrin::settings {
class OptionsModel;
class SettingsStore;
}  // namespace kestrin::settings

namespace kestrin::window {

class GameWindow;
class OptionsPane;
class TrayPresenter;

/// The only place where the program ends itself: confirms, writes the settings, signs off mail
/// and ends the program, or returns because the player stays.
class ExitStep {
    Q_DECLARE_TR_FUNCTIONS(ExitStep)

public:
    enum class Result { Ended, Cancelled };

    /// `pane` holds the mail service; `session` names the game file; `endProgram` ends it.
    ExitStep(game::GameModel& model, const settings::OptionsModel& options, settings::SettingsStore& store,
             const OptionsPane& pane, TrayPresenter& tray, const session::GameSession& session,
             std::function<void()> endProgram);

    /// The exit step with its questions put to `prompt`.
    Result run(Prompt& prompt);
    /// What the last run came to; nothing before the first.
    std::optional<Result> lastResult() const { return m_lastResult; }

private:
    Result decide(Prompt& prompt);

    game::GameModel& m_model;
    const settings::OptionsModel& m_options;
    settings::SettingsStore& m_store;
    const OptionsPane& m_pane;
    TrayPresenter& m_tray;
    const session::GameSession& m_session;
    std::function<void()> m_endProgram;
    std::optional<Result> m_lastResult;
};

/// The desktop session ends. With `mayAsk` the exit step asks as usual and the result is true
/// when the player declined (the logout is to be cancelled); without it every question gets
/// the answer that ends the program and keeps a waiting game for the next start.
bool logOut(GameWindow& game, bool mayAsk);

}  // namespace kestrin::window
