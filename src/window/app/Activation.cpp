#include "window/app/Activation.h"

#include "game/GameModel.h"
#include "window/app/AfterFirstShowing.h"
#include "window/app/Startup.h"
#include "window/dialogs/InvitationDialog.h"
#include "window/help/ContextHelp.h"
#include "window/help/HelpBalloon.h"
#include "session/ReplyScan.h"

#include <settings/OptionsModel.h>

#include <QPushButton>

namespace kestrin::window {

Activation::Activation(QWidget& window, QPushButton& newButton, const game::GameModel& model,
                       const settings::OptionsModel& options, ContextHelp& help,
                       OnFirstUse<InvitationDialog>& invitation, const session::ReplyScan& replyScan)
    : m_window(window), m_newButton(newButton), m_model(model), m_options(options), m_help(help),
      m_invitation(invitation), m_replyScan(replyScan)
{}

void Activation::activate()
{
    // Asleep in the tray the window is not placed: it stays where the player will find it.
    if (!m_windowPlaced && !m_replyScan.asleepInTray()) {
        m_window.move(placedPositionOf(m_window));
        // The welcome is a window of its own: it comes once the board is on the screen, so the
        // player sees the board first and the window manager maps one window at a time.
        if (m_options.helpOn())
            afterFirstShowing(m_window, [this] {
                if (m_options.helpOn() && m_window.isVisible() && !m_window.isMinimized() &&
                    !m_replyScan.asleepInTray())
                    m_help.balloon().show();
            });
        m_windowPlaced = true;
        m_newButton.setFocus();
    }
    if (m_model.invitationPending()) {
        InvitationDialog& invitation = m_invitation.get();
        invitation.raise();
        invitation.activateWindow();
        invitation.setFocus();
    }
}

}  // namespace kestrin::window
