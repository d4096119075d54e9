#include "session/GameSession.h"

#include <hivekeep/Control.h>
#include <settings/SettingsStore.h>

namespace kestrin::session {

GameSession::GameSession(QObject* parent)
    : QObject(parent), m_registry(std::make_unique<hivekeep::Control>()),
      m_store(std::make_unique<settings::SettingsStore>(*m_registry))
{}

GameSession::~GameSession() = default;

void GameSession::setGameFilePath(const QString& path)
{
    if (path == m_gameFilePath)
        return;
    m_gameFilePath = path;
    emit gameFilePathChanged(path);
}

void GameSession::setAllowed(std::initializer_list<Command> commands, bool allowed)
{
    const Commands changed = m_commands.with(commands, allowed);
    if (changed == m_commands)
        return;
    m_commands = changed;
    emit commandsChanged(m_commands);
}

}  // namespace kestrin::session
