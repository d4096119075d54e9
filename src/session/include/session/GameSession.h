#pragma once
/// The game as it runs, apart from any window: the game model, the options the player set,
/// the program's settings and the game file every move is saved to. The window, the pane and
/// the tray show it and pass the player's wishes on to it.

#include "session/GameRequests.h"
#include "session/Commands.h"
#include "session/FetchedReply.h"

#include <game/GameModel.h>
#include <settings/OptionsModel.h>

#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <utility>

namespace kestrin::settings {
class SettingsStore;
}

namespace kestrin::session {

class ComputerTurn;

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

    /// What the first mail of the game challenged from here says beside the game file.
    const std::optional<QString>& firstMessage() const { return m_firstMessage; }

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

    /// The computer's answer in a Single Player game.
    ComputerTurn& computerTurn() { return *m_computerTurn; }
    const ComputerTurn& computerTurn() const { return *m_computerTurn; }

signals:
    void gameFilePathChanged(const QString& path);
    void gameStarted();
    void commandsChanged(kestrin::session::Commands commands);

private:
    std::unique_ptr<settings::SettingsStore> m_store;  // over the program's one "Hivekeep.Registry"
    game::GameModel m_model;
    settings::OptionsModel m_options;
    QString m_gameFilePath;
    std::optional<QString> m_firstMessage;
    Commands m_commands;
    std::optional<FetchedReply> m_fetchedReply;
    std::unique_ptr<ComputerTurn> m_computerTurn;  // last: it reads the model until its search has ended
};

}  // namespace kestrin::session
