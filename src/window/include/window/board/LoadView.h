#pragma once
#include "window/app/OnFirstUse.h"

#include <game/GameModel.h>

#include <QObject>

namespace kestrin::session {
class GameSession;
struct Invitation;
}  // namespace kestrin::session

namespace kestrin::window {

struct MainControls;
class InvitationDialog;
class TrayPresenter;

/// What the window shows of a load the session runs: the tray while the file is read, the
/// board's cells, the opponent's message, the invitation dialog and the tip with the game's
/// start time.
class LoadView : public QObject {
    Q_OBJECT
public:
    LoadView(const MainControls& controls, session::GameSession& session, OnFirstUse<InvitationDialog>& invitation,
             TrayPresenter& tray, QObject* parent = nullptr);

private:
    void showLoaded(game::LoadOutcome::Kind kind);
    void showInvitation(const session::Invitation& invitation);
    void showFinished();

    const MainControls& m_controls;
    session::GameSession& m_session;
    OnFirstUse<InvitationDialog>& m_invitation;
    TrayPresenter& m_tray;
};

}  // namespace kestrin::window
