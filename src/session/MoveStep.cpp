#include "session/MoveStep.h"

#include "session/ComputerTurn.h"
#include "session/GameSession.h"
#include "session/ReplyScan.h"

#include <game/GameFile.h>
#include <game/GameModel.h>
#include <settings/OptionsModel.h>

#include <QCoreApplication>

namespace kestrin::session {
namespace {

QString alreadyMovedText(const QString& path)
{
    return QCoreApplication::translate("MoveStep",
                                       "You've already done your move. Send the file %1 to your opponent and wait for "
                                       "him/her to do his/her turn, place the return file from your opponent in the "
                                       "same place and press 'Load'.")
        .arg(path);
}

}  // namespace

MoveStep::MoveStep(GameSession& session, QObject* parent) : QObject(parent), m_session(session)
{
    m_stoneShows.setSingleShot(true);
    m_stoneShows.setTimerType(Qt::PreciseTimer);
    connect(&m_stoneShows, &QTimer::timeout, this, &MoveStep::stoneShown);
}

void MoveStep::playAt(game::Cell cell)
{
    emit moveAsked();

    const QString path = m_session.gameFilePath();
    if (!game::canOpenGameFile(path)) {
        tell(game::GameModel::invalidFileText(path));
        return;
    }

    game::GameModel& model = m_session.model();
    // While the move before this one is under way, or the computer thinks, the board takes no
    // move either.
    std::optional<game::MoveRefusal> closed = model.boardRefusal();
    if (!closed && (m_phase != Phase::Idle || m_session.computerTurn().thinking()))
        closed = game::MoveRefusal::NotYourTurn;
    if (closed) {
        if (*closed == game::MoveRefusal::GameOver)
            tell(QCoreApplication::translate("MoveStep",
                                             "The game is over, face facts! Press 'New' to start a new game."));
        else
            tell(alreadyMovedText(path));
        return;
    }

    const settings::OptionsModel& options = m_session.options();
    const bool mailGame = options.isMailGame();
    const bool autoMail = options.autoMail();
    if (mailGame && autoMail && !options.opponentAddress().contains(u'@')) {
        tell(QCoreApplication::translate("MoveStep",
                                         "You've set mailing to 'Auto' but have either forgotten to enter your "
                                         "opponents e-mail address or you have entered it incorrectly."));
        emit opponentAddressWanted();
        return;
    }

    const game::MoveOutcome move = model.play(cell);
    if (move.kind == game::MoveOutcome::Kind::Refused)
        return;  // a cell that holds a stone: nothing to say
    if (move.kind == game::MoveOutcome::Kind::Won)
        m_session.announceWin();

    m_path = path;
    m_mailGame = mailGame;
    m_autoMail = autoMail;
    setPhase(Phase::ShowingStone);
    m_stoneShows.start(model.style() == game::GameStyle::SinglePlayer ? kSinglePlayerStoneShowsMs : kStoneShowsMs);
}

void MoveStep::finishNow()
{
    if (m_phase != Phase::ShowingStone)
        return;
    m_stoneShows.stop();
    stoneShown();
}

void MoveStep::stoneShown()
{
    if (!m_session.model().save(m_path)) {
        // Nothing is handed on from a file that does not hold the move: loading it would take
        // the move back, mailing it would send the old game. The board keeps the move, and the
        // next save writes it.
        setPhase(Phase::Idle);
        tell(game::GameModel::invalidFileText(m_session.gameFilePath()));
        return;
    }

    if (m_mailGame) {
        if (m_autoMail) {
            setPhase(Phase::Mailing);
            if (m_mailMove)
                m_mailMove();
            else
                moveMailed();
            return;
        }
        setPhase(Phase::Idle);
        moveNotMailed(m_path);
        return;
    }
    setPhase(Phase::Idle);
    // The game goes on from its file; a won game holds Load back and stays as it ended.
    if (m_session.commands().allows(Command::Load))
        m_session.load();
}

void MoveStep::moveMailed()
{
    if (m_phase != Phase::Mailing)
        return;
    if (m_session.options().scan() && m_replyScan)
        m_replyScan->startAfterMove();
    setPhase(Phase::Idle);
}

void MoveStep::moveNotMailed(const QString& path)
{
    if (m_toldToSendByHand)
        return;
    m_toldToSendByHand = true;
    // The words the game says to a second click after a move sent by hand.
    tell(alreadyMovedText(path));
}

void MoveStep::setPhase(Phase phase)
{
    if (phase == m_phase)
        return;
    m_phase = phase;
    emit phaseChanged(phase);
}

void MoveStep::tell(const QString& text)
{
    if (Prompt* prompt = m_session.prompt())
        prompt->message(text);
}

}  // namespace kestrin::session
