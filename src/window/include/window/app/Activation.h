#pragma once
#include "window/app/OnFirstUse.h"

class QPushButton;
class QWidget;

namespace kestrin::game {
class GameModel;
}
namespace kestrin::settings {
class OptionsModel;
}

namespace kestrin::session {
class ReplyScan;
}

namespace kestrin::window {

class ContextHelp;
class InvitationDialog;

/// The main window's activation: the first one places the window (and, while help is "On",
/// shows the help balloon once the window is on the screen), every one hands the focus to the
/// invitation dialog while it is open.
class Activation {
public:
    Activation(QWidget& window, QPushButton& newButton, const game::GameModel& model,
               const settings::OptionsModel& options, ContextHelp& help, OnFirstUse<InvitationDialog>& invitation,
               const session::ReplyScan& replyScan);

    /// The window has become the active window.
    void activate();
    /// Whether the window has been placed: while it is, activation leaves it where it is.
    bool windowPlaced() const { return m_windowPlaced; }
    void setWindowPlaced(bool placed) { m_windowPlaced = placed; }

private:
    QWidget& m_window;
    QPushButton& m_newButton;
    const game::GameModel& m_model;
    const settings::OptionsModel& m_options;
    ContextHelp& m_help;
    OnFirstUse<InvitationDialog>& m_invitation;
    const session::ReplyScan& m_replyScan;
    bool m_windowPlaced = false;
};

}  // namespace kestrin::window
