#include "session/GameSession.h"
#include "session/ComputerTurn.h"
#include "session/MoveStep.h"
#include "session/StartTime.h"

#include <settings/SettingsStore.h>

#include <QFile>

namespace kestrin::session {

GameSession::GameSession(QObject* parent)
    : QObject(parent), m_store(std::make_unique<settings::SettingsStore>()),
      m_moveStep(std::make_unique<MoveStep>(*this)), m_computerTurn(std::make_unique<ComputerTurn>(*this)),
      m_computerMove([this] { m_computerTurn->play(); })
{
    // The computer hands the board back to the player once it has moved (or while it thinks).
    connect(m_computerTurn.get(), &ComputerTurn::handedBack, this, [this] { holdInput(false); });
}

GameSession::~GameSession() = default;

void GameSession::setMailService(mail::MailService* service)
{
    m_mailRunner.reset();
    if (service)
        m_mailRunner = std::make_unique<mail::MailRunner>(*service);
}

void GameSession::setGameFilePath(const QString& path)
{
    if (path == m_gameFilePath)
        return;
    m_gameFilePath = path;
    emit gameFilePathChanged(path);
}

void GameSession::requestNewGame()
{
    if (m_options.gameStyle() == settings::GameStyle::SinglePlayer) {
        startSinglePlayerGame();
        return;
    }
    holdInput(true);
    emit newGameDialogWanted(m_options.isMailGame() ? settings::GameStyle::Mail : settings::GameStyle::Local);
}

void GameSession::cancelNewGame() { holdInput(false); }

void GameSession::playAt(game::Cell cell) { m_moveStep->playAt(cell); }

void GameSession::setMailMove(std::function<void()> mailMove) { m_moveStep->setMailMove(std::move(mailMove)); }

void GameSession::moveMailed() { m_moveStep->moveMailed(); }

void GameSession::setReplyScan(ReplyScan* scan) { m_moveStep->setReplyScan(scan); }

void GameSession::startSinglePlayerGame()
{
    m_firstMessage.reset();
    // The start time stays: it names no game of this style.
    m_model.newGame(game::GameStyle::SinglePlayer, QStringLiteral("You"), QStringLiteral("The Computer"),
                    m_model.startTime());
    setStatus(game::StatusKind::Rule);
    holdInput(false);
    emit gameStarted();
}

void GameSession::startLocalGame(const LocalGameRequest& request)
{
    m_firstMessage.reset();
    // A Local game has no start time.
    m_model.newGame(game::GameStyle::Local, request.player1Name, request.player2Name, QString());
    setStatus(game::StatusKind::Rule);
    holdInput(false);
    emit gameStarted();
}

void GameSession::startMailGame(const MailGameRequest& request)
{
    m_firstMessage = request.firstMessage;
    // The invited player's name comes with the answer.
    m_model.newGame(game::GameStyle::Mail, request.playerName, m_model.player2Name(), timeOfDayText());
    m_model.setUserName(m_model.player1Name());
    m_options.setOpponentAddress(request.opponentAddress);
    setStatus(game::StatusKind::Rule);
    holdInput(false);
    emit gameStarted();
}

void GameSession::acceptInvitation(const InvitationAnswer& answer)
{
    m_firstMessage.reset();
    m_model.acceptInvitation(answer.playerName);
    // This player's moves go to the inviting player's address.
    m_options.setOpponentAddress(answer.opponentAddress);
    setStatus(game::StatusKind::Rule);
    holdInput(false);
    emit invitationAccepted();
}

void GameSession::declineInvitation()
{
    m_model.declineInvitation();
    holdInput(false);
    emit invitationDeclined();
}

void GameSession::load()
{
    using game::LoadOutcome;
    emit loadStarted();
    setAllowed({Command::Sleep}, false);

    // Whatever this load reads, the reply the scan fetched is done with: a later load must not
    // delete it.
    const std::optional<FetchedReply> fetched = takeFetchedReply();
    const QString path = m_gameFilePath;
    QByteArray bytes;
    if (fetched) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
    }

    // The model clears the board before it reads, so no stones of an earlier game show.
    const LoadOutcome loaded = m_model.load(path);
    if (loaded.kind != LoadOutcome::Kind::Unreadable) {
        // A style that is no game style leaves the options' choice as it is.
        const int style = int(m_model.style());
        if (style <= 2)
            m_options.setGameStyle(settings::OptionsModel::styleFor(style));
    }
    // Nothing is played while the mail that brought the file is dealt with.
    holdInput(loaded.kind != LoadOutcome::Kind::Unreadable && m_options.autoMail());
    emit gameLoaded(loaded.kind);
    if (loaded.kind != LoadOutcome::Kind::Unreadable && m_options.autoMail())
        deleteReplyOf(fetched, path, bytes);

    if (loaded.kind == LoadOutcome::Kind::Invitation) {
        holdInput(true);
        emit invitationArrived(Invitation{m_model.player1Name(), m_options.opponentAddress(), m_model.userName()});
    } else {
        tell(loaded.problems);
        if (loaded.kind == LoadOutcome::Kind::Loaded) {
            if (m_model.result().kind == game::GameResult::Kind::Won) {
                announceWin();
            } else if (m_model.result().kind == game::GameResult::Kind::Draw) {
                setStatus(game::StatusKind::Draw);
                setAllowed({Command::Load}, false);
            }
        }
    }

    const bool computerMoves =
        m_options.gameStyle() == settings::GameStyle::SinglePlayer && m_model.computerToMove() && m_computerMove;
    if (computerMoves)
        m_computerMove();
    const bool boardOpen = !computerMoves && !m_model.invitationPending();
    if (boardOpen)
        holdInput(false);
    emit loadFinished(boardOpen);
    // The computer's answer may have ended the game.
    announceWin();
}

void GameSession::deleteReplyOf(const std::optional<FetchedReply>& fetched, const QString& path,
                                const QByteArray& bytes)
{
    // A failure here changes nothing: the mail stays, and later scans pass it over as stale (a
    // renumbered inbox refuses the delete and keeps every mail as it is). Nobody waits for the
    // answer, so nobody listens to it either.
    if (!m_mailRunner || !fetched || !fetched->wroteFileAt(path, bytes))
        return;
    m_mailRunner->deleteReply(fetched->reply);
}

void GameSession::tell(const QStringList& problems)
{
    if (!m_prompt)
        return;
    for (const QString& problem : problems)
        m_prompt->message(problem);
}

void GameSession::announceWin()
{
    if (m_model.result().kind != game::GameResult::Kind::Won)
        return;
    setStatus(game::StatusKind::Won);
    setAllowed({Command::Load}, false);
}

void GameSession::announceTie() { setStatus(game::StatusKind::Tie); }

void GameSession::setStatus(game::StatusKind status)
{
    m_status = status;
    emit statusChanged(status);
}

void GameSession::setAllowed(std::initializer_list<Command> commands, bool allowed)
{
    const Commands changed = m_commands.with(commands, allowed);
    if (changed == m_commands)
        return;
    m_commands = changed;
    emit commandsChanged(m_commands);
}

void GameSession::holdInput(bool held)
{
    if (held == m_inputHeld)
        return;
    m_inputHeld = held;
    emit inputHeldChanged(held);
}

void GameSession::endProgram()
{
    if (m_programEnded)
        return;
    m_programEnded = true;
    emit programMayEnd();
    // A stone that shows as the program ends is still saved and handed on.
    m_moveStep->finishNow();
}

}  // namespace kestrin::session
