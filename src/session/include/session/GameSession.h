#pragma once
/// The game as it runs, apart from any window: the game model, the options the player set,
/// the program's settings and the game file every move is saved to. The window, the pane and
/// the tray show it and pass the player's wishes on to it.

#include "session/GameRequests.h"
#include "session/Commands.h"
#include "session/FetchedReply.h"
#include "session/Invitation.h"
#include "session/Prompt.h"

#include <game/GameModel.h>
#include <game/TurnText.h>
#include <mail/MailRunner.h>
#include <settings/OptionsModel.h>

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace kestrin::settings {
class SettingsStore;
}

namespace kestrin::session {

class ComputerTurn;
class MoveStep;
class ReplyScan;

class GameSession : public QObject {
    Q_OBJECT
public:
    explicit GameSession(QObject* parent = nullptr);
    ~GameSession() override;

    game::GameModel& model() { return m_model; }
    const game::GameModel& model() const { return m_model; }
    /// The options the pane edits; everything else reads them here.
    settings::OptionsModel& options() { return m_options; }
    const settings::OptionsModel& options() const { return m_options; }
    /// Every read and write of the settings store goes through here.
    settings::SettingsStore& settingsStore() { return *m_store; }

    /// The game file: every move is saved there and every load reads it.
    const QString& gameFilePath() const { return m_gameFilePath; }
    void setGameFilePath(const QString& path);

    /// The player asks for a new game ("Btn_New"): a Single Player game starts at once; for the
    /// others the window is held while `newGameDialogWanted` has the dialog ask for the players.
    void requestNewGame();
    /// The new-game dialog was closed without a game: the old game, if any, plays on.
    void cancelNewGame();

    /// New games, each started here only. The game model says what changed; `gameStarted`
    /// follows every new game from here (not an accepted invitation, which goes on a game).
    void startSinglePlayerGame();
    void startLocalGame(const LocalGameRequest& request);
    /// The time of day names the game from now on.
    void startMailGame(const MailGameRequest& request);
    /// The invited player takes up the loaded challenge, to answer the inviting player's address.
    void acceptInvitation(const InvitationAnswer& answer);
    /// The invited player turns the challenge down: the board empties; nothing is sent.
    void declineInvitation();

    /// The load: reads the game file into the model, takes the options' game style from it,
    /// deletes the fetched reply's mail if the very file written from it was read, tells the
    /// file's problems, invites the player to a Mail game's first file, and starts the
    /// computer's answer when it is to move. The views hear of each step through the signals.
    void load();
    /// Where the load tells the file's problems and a move its refusals; set by whoever shows
    /// message boxes.
    void setPrompt(Prompt* prompt) { m_prompt = prompt; }
    Prompt* prompt() const { return m_prompt; }
    /// The player's mail service, null while mail is not set up. It is run by the session's one
    /// mail runner, through which everything mails, deletes or signs off; `service` outlives it
    /// (until set again) and is called from nowhere else meanwhile. Set before mail is asked for
    /// and cleared at the end: a runner that goes leaves its unanswered requests unanswered.
    void setMailService(mail::MailService* service);
    /// The runner over the player's mail service; null until mail is set up.
    mail::MailRunner* mailRunner() const { return m_mailRunner.get(); }
    /// What a load calls when it leaves the computer to move: the computer's turn, unless a test
    /// watches in its place.
    void setComputerMove(std::function<void()> move) { m_computerMove = std::move(move); }

    /// The player's move at `cell`, as a click on the board or the computer's choice asks it:
    /// checked, placed, shown a moment, saved and handed on (see MoveStep).
    void playAt(kestrin::game::Cell cell);
    /// What mails a saved move of a Mail game with "Auto" on; its end calls `moveMailed`.
    void setMailMove(std::function<void()> mailMove);
    /// The mailing of the saved move is over: the wait for the reply starts (scanning on) and the
    /// board takes a move again.
    void moveMailed();
    /// The wait for the reply that a mailed move starts; null while there is none.
    void setReplyScan(ReplyScan* scan);
    /// The move under way, and what the views hear of it.
    MoveStep& moveStep() { return *m_moveStep; }
    const MoveStep& moveStep() const { return *m_moveStep; }

    /// What "Label1" says now: the rule from a new game on, how the game ended once it has.
    game::StatusKind status() const { return m_status; }
    /// A won game's end: the winner is told and Load is held back. Nothing while not won.
    void announceWin();
    /// A mailed move filled the board without a win.
    void announceTie();

    /// What the first mail of the game challenged from here says beside the game file.
    const std::optional<QString>& firstMessage() const { return m_firstMessage; }

    /// Whether the main window takes no input now: a new-game dialog or the invitation waits for
    /// the player's answer, or a game loaded with auto mail waits for its mail to be dealt with
    /// and for the computer's answer.
    bool inputHeld() const { return m_inputHeld; }
    /// Holds the window's input back or lets it go; the window hears of it when it changes.
    void holdInput(bool held);

    /// Which of the window's commands may run now.
    Commands commands() const { return m_commands; }
    /// Allows `commands` or holds them back; the views hear of it when anything changes.
    void setAllowed(std::initializer_list<Command> commands, bool allowed);

    /// The reply whose game file the scan wrote over the game file, until a load takes it.
    void setFetchedReply(const FetchedReply& reply) { m_fetchedReply = reply; }
    bool hasFetchedReply() const { return m_fetchedReply.has_value(); }
    /// Every load takes it, whatever it reads, so that no later load deletes the mail; the
    /// load deletes it only if it read the very file written from it.
    std::optional<FetchedReply> takeFetchedReply() { return std::exchange(m_fetchedReply, std::nullopt); }

    /// The exit step has decided to end the program and waits for the mail's sign-off: nothing
    /// new starts meanwhile, and endProgram follows.
    void beginEnding() { m_ending = true; }
    /// Whether the program is ending or has ended.
    bool ending() const { return m_ending || m_programEnded; }
    /// The exit step's last word: nothing more is to happen, and the views end the program.
    void endProgram();
    /// Whether the program has ended: nothing the player or the desktop asks runs any more.
    bool programEnded() const { return m_programEnded; }
    /// The computer's answer in a Single Player game.
    ComputerTurn& computerTurn() { return *m_computerTurn; }
    const ComputerTurn& computerTurn() const { return *m_computerTurn; }

signals:
    void gameFilePathChanged(const QString& path);
    void gameStarted();
    void commandsChanged(kestrin::session::Commands commands);
    void inputHeldChanged(bool held);
    /// A Mail or Local game is asked for: the dialog of that style is to collect its values.
    void newGameDialogWanted(kestrin::settings::GameStyle style);
    /// The program ends: the window hides everything, stops its animations and ends the run.
    void programMayEnd();
    /// What "Label1" says changed, or was said again (a second win names its own winner).
    void statusChanged(kestrin::game::StatusKind status);
    /// The invited player has answered; the game goes on, or the board is empty.
    void invitationAccepted();
    void invitationDeclined();

    /// A load begins: the game file is about to be read.
    void loadStarted();
    /// The model holds what the file says (or an empty board, `kind` Unreadable); the reply's
    /// mail, the file's problems, the invitation and the result follow.
    void gameLoaded(kestrin::game::LoadOutcome::Kind kind);
    /// A Mail game's first file has been loaded: the invited player is to answer.
    void invitationArrived(const kestrin::session::Invitation& invitation);
    /// The load is done (the computer's answer, if any, has been started). `boardOpen`: the
    /// board waits for the player, neither for the computer nor for the invitation's answer.
    void loadFinished(bool boardOpen);

private:
    void setStatus(game::StatusKind status);
    void tell(const QStringList& problems);
    /// The mail that brought the file goes once its very file is on the board.
    void deleteReplyOf(const std::optional<FetchedReply>& fetched, const QString& path, const QByteArray& bytes);

    std::unique_ptr<settings::SettingsStore> m_store;  // over the program's one "Hivekeep.Registry"
    game::GameModel m_model;
    settings::OptionsModel m_options;
    QString m_gameFilePath;
    std::optional<QString> m_firstMessage;
    Commands m_commands;
    std::optional<FetchedReply> m_fetchedReply;
    bool m_programEnded = false;
    bool m_ending = false;
    bool m_inputHeld = false;
    game::StatusKind m_status = game::StatusKind::Rule;
    Prompt* m_prompt = nullptr;
    std::unique_ptr<mail::MailRunner> m_mailRunner;
    std::unique_ptr<MoveStep> m_moveStep;
    std::unique_ptr<ComputerTurn> m_computerTurn;  // after the model and the move, which it reads to its end
    std::function<void()> m_computerMove;
};

}  // namespace kestrin::session
