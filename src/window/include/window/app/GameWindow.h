#pragma once
#include "game/GameModel.h"
#include "window/app/MainControls.h"
#include "window/app/OnFirstUse.h"
#include "window/dialogs/Prompt.h"

#include <settings/OptionsModel.h>
#include <session/GameSession.h>
#include <settings/SettingsStore.h>

#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;

namespace kestrin::session {
class ExitStep;
class MoveMailing;
class ReplyScan;
}  // namespace kestrin::session

namespace kestrin::window {

class Activation;
class ChallengeOffers;
class ContextHelp;
class FileTypeWriter;
class StatusPanel;
class TrayPictures;
class IconTray;
class LocalGameDialog;
class LoadView;
class MailGameDialog;
class InvitationDialog;
class NewGameFlow;
class OptionsPane;
class TrayPresenter;
namespace scan {
class GameReplyScan;
}  // namespace scan

/// The main window: the board view and its controls, the game and options models, the tray
/// icon, the program's other windows and the game's flows, which it builds and wires.
class GameWindow : public QWidget {
    Q_OBJECT
public:
    /// `prompt` answers every message and input box; null gives the real dialogs.
    explicit GameWindow(std::unique_ptr<Prompt> prompt = nullptr);
    ~GameWindow() override;

    const MainControls& controls() const { return m_controls; }
    /// The help balloon, the texts it shows and the code it showed last.
    ContextHelp& contextHelp() const { return *m_help; }
    /// The window's activation: whether it has placed the window yet.
    Activation& activation() const { return *m_activation; }
    /// The wait for the opponent's reply to a mailed move.
    session::ReplyScan& replyScan() const;
    /// The move mailed to the opponent.
    session::MoveMailing& moveMailing() const { return *m_mail; }
    /// The click of "Btn_Exit" and every other way of ending the program.
    session::ExitStep& exitStep() const { return *m_exit; }
    /// The challenges found in the inbox and offered to the player.
    ChallengeOffers& challengeOffers() const { return *m_challenges; }

    game::GameModel& model() { return m_session.model(); }
    /// The options the pane edits; everything else reads them here.
    settings::OptionsModel& optionsModel() { return m_session.options(); }
    /// The program's settings: every read and write of the store goes through here.
    settings::SettingsStore& settingsStore() { return m_session.settingsStore(); }
    /// The game as it runs; the window is a view of it.
    session::GameSession& session() { return m_session; }
    /// Whether `action` may run now: the session decides for the commands it may hold back.
    bool mayRun(const QAction* action) const;
    Prompt& prompt() const { return *m_prompt; }
    /// The tray icon, what it shows and its animations.
    TrayPresenter& tray() const { return *m_tray; }

    // --- the program's other windows ---
    OptionsPane& options() const { return *m_options; }
    /// The tray's pictures.
    const TrayPictures& trayPictures() const { return *m_trayPictures; }
    /// The new-game dialogs of Mail and Local games, and the invitation to a Mail game: each is
    /// made when first asked for, as most starts never show them.
    MailGameDialog& mailGameDialog() const;
    LocalGameDialog& localGameDialog() const;
    InvitationDialog& invitationDialog() const;
    /// The opponent's address the Mail dialog's box holds: set there now if the dialog is made,
    /// else when it is.
    void presetOpponentAddress(const QString& address);

    /// The start of the program, given its arguments (see startUp in Startup.h).
    void startUpWithArguments(const QStringList& arguments);
    /// The same, with the file type's writer the program started before the window.
    void startUpWithArguments(const QStringList& arguments, std::unique_ptr<FileTypeWriter> fileType);

    /// How the program ends once the exit step decides to; tests put a recorder here.
    void setProgramEnd(std::function<void()> end) { m_programEnd = std::move(end); }
    /// The window's part of the end, as the session's programMayEnd asks: the tray icon goes,
    /// nothing ticks or animates any more, every window hides and the run ends.
    void endProgram();
    /// Whether the exit step has ended the program.
    bool programEnded() const { return m_session.programEnded(); }

signals:
    /// The start's work that waits for the window's first showing is done: the file type and
    /// the desktop's association are written.
    void startUpFinished();

private:
    void buildControls();
    void buildActions();
    void buildFlows();
    std::unique_ptr<InvitationDialog> makeInvitation();
    std::unique_ptr<LocalGameDialog> makeLocalDialog();
    std::unique_ptr<MailGameDialog> makeMailDialog();

    std::unique_ptr<Prompt> m_prompt;
    session::GameSession m_session;  // outlives every view of it
    MainControls m_controls;
    IconTray* m_icoTry = nullptr;
    std::unique_ptr<TrayPictures> m_trayPictures;
    TrayPresenter* m_tray = nullptr;
    std::unique_ptr<OptionsPane> m_options;
    mutable OnFirstUse<InvitationDialog> m_newGame2;
    mutable OnFirstUse<LocalGameDialog> m_lclNewGame;
    mutable OnFirstUse<MailGameDialog> m_newGame;
    std::optional<QString> m_presetOpponentAddress;
    std::function<void()> m_programEnd;
    std::unique_ptr<session::MoveMailing> m_mail;
    LoadView* m_loadView = nullptr;
    std::unique_ptr<NewGameFlow> m_newGames;
    std::unique_ptr<session::ExitStep> m_exit;
    ContextHelp* m_help = nullptr;
    StatusPanel* m_statusPanel = nullptr;
    std::unique_ptr<scan::GameReplyScan> m_replyScan;  // it uses the window's parts
    std::unique_ptr<Activation> m_activation;
    std::unique_ptr<ChallengeOffers> m_challenges;  // over the reply scan and the tray
};

}  // namespace kestrin::window
