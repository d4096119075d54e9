#pragma once
#include <QCoreApplication>
/// Starting a new game from the main window: the New button by game style, the board and
/// window every new game starts with, and the invited player's answer. The session starts the
/// games; this opens the dialogs, hands their values on and shows the result (the status panel
/// draws the texts beside the board).

#include "window/app/OnFirstUse.h"

#include <session/GameRequests.h>
#include <settings/OptionsModel.h>

namespace kestrin::session {
class GameSession;
}

namespace kestrin::window {

class LocalGameDialog;
struct MainControls;
class MailGameDialog;
class InvitationDialog;
class TrayPresenter;

class NewGameFlow {
    Q_DECLARE_TR_FUNCTIONS(NewGameFlow)

public:
    NewGameFlow(const MainControls& controls, session::GameSession& session, TrayPresenter& tray,
                OnFirstUse<MailGameDialog>& mailDialog, OnFirstUse<LocalGameDialog>& localDialog,
                OnFirstUse<InvitationDialog>& invitation);

    /// The session asks for the players of a new game of `style` (Mail or Local).
    void showDialog(settings::GameStyle style);
    /// The session has started a new game: the clean board and the start display.
    void showNewGame();
    /// Shows the board of a new game (the model's new game has emptied and opened it): every
    /// cell reacts to the pointer and the turn token shows.
    void boardReset();
    /// Load enabled and the idle tray icon.
    void startDisplay();
    /// The invited player accepts: their name and the inviting player's address are taken, and
    /// the board opens for their first move.
    void acceptInvitation(const session::InvitationAnswer& answer);
    /// The invited player declines: an empty board; nothing is sent.
    void declineInvitation();

private:
    const MainControls& m_controls;
    session::GameSession& m_session;
    TrayPresenter& m_tray;
    OnFirstUse<MailGameDialog>& m_mailDialog;
    OnFirstUse<LocalGameDialog>& m_localDialog;
    OnFirstUse<InvitationDialog>& m_invitation;
};

}  // namespace kestrin::window
