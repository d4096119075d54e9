#pragma once
#include "window/dialogs/Prompt.h"
#include "window/app/ManualSendNotice.h"

#include <session/GameSession.h>
#include <QCoreApplication>

namespace kestrin::game {
class GameModel;
}
namespace kestrin::settings {
class OptionsModel;
}

namespace kestrin::session {
class MoveMailing;
class ReplyScan;
}

namespace kestrin::window {

struct MainControls;
class OptionsPane;
class TrayPresenter;

/// A move: places a stone of the player to move, shows a win, saves the game file and hands the
/// game on (mailed, and the reply awaited, in a Mail game; loaded again in the other styles).
class MoveFlow {
    Q_DECLARE_TR_FUNCTIONS(MoveFlow)

public:
    MoveFlow(const MainControls& controls, game::GameModel& model, const settings::OptionsModel& options,
             OptionsPane& pane, Prompt& prompt, TrayPresenter& tray, session::MoveMailing& mail,
             session::ReplyScan& replyScan, session::GameSession& session);

    /// The click of a cell of the board.
    void cellClicked(int index);
    /// The move at `index` (0..99) of the player to move.
    void makeMove(int index);

private:
    void invalidFileMessage();

    session::GameSession& m_session;
    const MainControls& m_controls;
    game::GameModel& m_model;
    const settings::OptionsModel& m_options;
    OptionsPane& m_pane;
    Prompt& m_prompt;
    TrayPresenter& m_tray;
    session::MoveMailing& m_mail;
    session::ReplyScan& m_replyScan;
    ManualSendNotice m_manualNotice{m_prompt};
};

}  // namespace kestrin::window
