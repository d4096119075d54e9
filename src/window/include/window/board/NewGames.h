#pragma once
#include <QCoreApplication>
/// Starting a new game from the main window: the New button by game style, the board reset and
/// start display the three ways of starting share, and the invited player's answer.

#include "window/app/OnFirstUse.h"

#include <QLocale>
#include <QString>
#include <QTime>

class QWidget;

namespace kestrin::game {
class GameModel;
}
namespace kestrin::settings {
class OptionsModel;
}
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
    /// `window` is disabled while a new-game dialog is open and enabled as the game starts.
    NewGameFlow(QWidget& window, const MainControls& controls, game::GameModel& model, settings::OptionsModel& options,
                TrayPresenter& tray, OnFirstUse<MailGameDialog>& mailDialog, OnFirstUse<LocalGameDialog>& localDialog,
                OnFirstUse<InvitationDialog>& invitation, session::GameSession& session);

    /// The click of "Btn_New": Mail opens the Mail dialog, Single Player starts at once,
    /// anything else opens the Local dialog. The main window stays disabled while a dialog is
    /// open.
    void newClicked();
    /// Shows the board of a new game (the model's new game has emptied and opened it): every
    /// cell reacts to the pointer and the turn token shows.
    void boardReset();
    /// The turn counter and labels, the rule text, Load enabled, the idle tray icon, the window
    /// enabled and the clean board as its background.
    void startDisplay();
    /// The invited player accepts: their name and the inviting player's address are taken, and
    /// the board opens for their first move.
    void acceptInvitation();
    /// The invited player declines: an empty board without tokens or turn texts; nothing is
    /// sent.
    void declineInvitation();

private:
    QWidget& m_window;
    const MainControls& m_controls;
    game::GameModel& m_model;
    settings::OptionsModel& m_options;
    TrayPresenter& m_tray;
    OnFirstUse<MailGameDialog>& m_mailDialog;
    OnFirstUse<LocalGameDialog>& m_localDialog;
    OnFirstUse<InvitationDialog>& m_invitation;
    session::GameSession& m_session;
};

/// A time of day as the locale writes it with seconds and without a time zone ("14:03:27");
/// it names a Mail game from its start on.
QString timeOfDayText(const QTime& time = QTime::currentTime(), const QLocale& locale = QLocale::system());
/// A locale's long time format with its time-zone fields taken out.
QString timeFormatWithoutZone(const QString& format);

}  // namespace kestrin::window
