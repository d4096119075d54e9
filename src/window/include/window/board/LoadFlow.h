#pragma once
#include "window/dialogs/Prompt.h"
#include <session/GameSession.h>
#include "window/app/OnFirstUse.h"

#include <QCoreApplication>
#include <functional>

class QWidget;

namespace kestrin::game {
class GameModel;
}
namespace kestrin::settings {
class OptionsModel;
}

namespace kestrin::window {

struct MainControls;
class InvitationDialog;
class OptionsPane;
class TrayPresenter;

/// The load: rebuilds the board and the state from the game file, deletes the reply the file
/// came in, opens the invitation dialog for a new game mailed by the opponent, shows the turn
/// or the result, and starts the computer's answer when it is to move.
class LoadFlow {
    Q_DECLARE_TR_FUNCTIONS(LoadFlow)

public:
    /// `window` is enabled and disabled around the load; `pane` holds the mail service, and
    /// `session` the reply the scan fetched.
    LoadFlow(QWidget& window, const MainControls& controls, game::GameModel& model, settings::OptionsModel& options,
             OptionsPane& pane, OnFirstUse<InvitationDialog>& invitation, Prompt& prompt, TrayPresenter& tray,
             session::GameSession& session);

    /// The click of "Btn_LoadGame".
    void load();
    /// The computer's answer in a Single Player game; set by the computer opponent.
    void setComputerMove(std::function<void()> move) { m_computerMove = std::move(move); }

private:
    session::GameSession& m_session;
    QWidget& m_window;
    const MainControls& m_controls;
    game::GameModel& m_model;
    settings::OptionsModel& m_options;
    OptionsPane& m_pane;
    OnFirstUse<InvitationDialog>& m_invitation;
    Prompt& m_prompt;
    TrayPresenter& m_tray;
    std::function<void()> m_computerMove;
};

}  // namespace kestrin::window
