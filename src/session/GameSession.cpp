#include "session/GameSession.h"
#include "session/ComputerTurn.h"
#include "session/StartTime.h"

#include <settings/SettingsStore.h>

namespace kestrin::session {

GameSession::GameSession(QObject* parent)
    : QObject(parent), m_store(std::make_unique<settings::SettingsStore>()),
      m_computerTurn(std::make_unique<ComputerTurn>(*this))
{}

GameSession::~GameSession() = default;

void GameSession::setGameFilePath(const QString& path)
{
    if (path == m_gameFilePath)
        return;
    m_gameFilePath = path;
    emit gameFilePathChanged(path);
}

void GameSession::startSinglePlayerGame()
{
    m_firstMessage.reset();
    // The start time stays: it names no game of this style.
    m_model.newGame(game::GameStyle::SinglePlayer, QStringLiteral("You"), QStringLiteral("The Computer"),
                    m_model.startTime());
    emit gameStarted();
}

void GameSession::startLocalGame(const LocalGameRequest& request)
{
    m_firstMessage.reset();
    // A Local game has no start time.
    m_model.newGame(game::GameStyle::Local, request.player1Name, request.player2Name, QString());
    emit gameStarted();
}

void GameSession::startMailGame(const MailGameRequest& request)
{
    m_firstMessage = request.firstMessage;
    // The invited player's name comes with the answer.
    m_model.newGame(game::GameStyle::Mail, request.playerName, m_model.player2Name(), timeOfDayText());
    m_model.setUserName(m_model.player1Name());
    m_options.setOpponentAddress(request.opponentAddress);
    emit gameStarted();
}

void GameSession::acceptInvitation(const InvitationAnswer& answer)
{
    m_firstMessage.reset();
    m_model.acceptInvitation(answer.playerName);
    // This player's moves go to the inviting player's address.
    m_options.setOpponentAddress(answer.opponentAddress);
}

void GameSession::declineInvitation() { m_model.declineInvitation(); }

void GameSession::setAllowed(std::initializer_list<Command> commands, bool allowed)
{
    const Commands changed = m_commands.with(commands, allowed);
    if (changed == m_commands)
        return;
    m_commands = changed;
    emit commandsChanged(m_commands);
}

}  // namespace kestrin::session
