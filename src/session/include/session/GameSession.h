#pragma once
/// The game as it runs, apart from any window: the game model, the options the player set,
/// the program's settings and the game file every move is saved to. The window, the pane and
/// the tray show it and pass the player's wishes on to it.

#include "session/Commands.h"
#include "session/FetchedReply.h"

#include <game/GameModel.h>
#include <settings/OptionsModel.h>

#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <utility>

namespace hivekeep {
class Control;
}
namespace kestrin::settings {
class SettingsStore;
}

namespace kestrin::session {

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

signals:
    void gameFilePathChanged(const QString& path);
    void commandsChanged(kestrin::session::Commands commands);

private:
    std::unique_ptr<hivekeep::Control> m_registry;  // the program's one "Hivekeep.Registry"
    std::unique_ptr<settings::SettingsStore> m_store;
    game::GameModel m_model;
    settings::OptionsModel m_options;
    QString m_gameFilePath;
    Commands m_commands;
    std::optional<FetchedReply> m_fetchedReply;
};

}  // namespace kestrin::session
