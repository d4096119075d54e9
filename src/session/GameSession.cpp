#include "session/GameSession.h"

#include <settings/SettingsStore.h>

namespace kestrin::session {

GameSession::GameSession(QObject* parent)
    : QObject(parent), m_store(std::make_unique<settings::SettingsStore>())
{}

GameSession::~GameSession() = default;

void GameSession::setGameFilePath(const QString& path)
{
    if (path == m_gameFilePath)
        return;
    m_gameFilePath = path;
    emit gameFilePathChanged(path);
}

}  // namespace kestrin::session
