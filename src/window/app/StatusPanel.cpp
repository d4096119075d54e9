#include "window/app/StatusPanel.h"

#include "game/TurnText.h"
#include "window/app/FitText.h"
#include "window/board/BoardView.h"

#include <session/GameSession.h>

#include <QLabel>

namespace kestrin::window {
namespace {

QString fromText(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

StatusPanel::StatusPanel(const session::GameSession& session, QLabel& turnLabel, QLabel& playerLabel,
                         QLabel& statusLabel, BoardView& board, QObject* parent)
    : QObject(parent), m_session(session), m_model(session.model()), m_turnLabel(turnLabel), m_playerLabel(playerLabel),
      m_statusLabel(statusLabel), m_board(board), m_statusFont(statusLabel.font())
{
    connect(&m_model, &game::GameModel::changed, this, &StatusPanel::update);
    connect(&m_session, &session::GameSession::statusChanged, this, &StatusPanel::showStatus);
    connect(&m_session, &session::GameSession::gameStarted, this, &StatusPanel::showStarted);
    connect(&m_session, &session::GameSession::gameLoaded, this, &StatusPanel::showLoaded);
    // The invited player moves next.
    connect(&m_session, &session::GameSession::invitationAccepted, this,
            [this] { showTurnOf(m_model.player2Name(), false); });
    connect(&m_session, &session::GameSession::invitationDeclined, this, &StatusPanel::showDeclined);
}

void StatusPanel::showGameOver()
{
    m_playerLabel.hide();
    m_board.setTokenShown(false);
}

void StatusPanel::update()
{
    if (m_model.result().isOver()) {
        showGameOver();
        return;
    }
    const bool awaiting = m_model.awaitingReply();
    if (awaiting == m_awaiting)
        return;
    m_awaiting = awaiting;
    // After the mailed move the turn has passed: the player to move is the one awaited.
    const bool first = m_model.currentPlayer() == 1;
    const QString name = first ? m_model.player1Name() : m_model.player2Name();
    m_playerLabel.setText(awaiting ? fromText(game::awaitedText(name.toStdString()))
                                   : fromText(game::turnLabelText(name.toStdString(), first)));
}

void StatusPanel::showStatus()
{
    const game::StatusKind status = m_session.status();
    const game::GameResult& result = m_model.result();
    const QString winner = result.winner == 1 ? m_model.player1Name() : m_model.player2Name();
    m_statusLabel.setText(fromText(game::statusText(status, winner.toStdString())));
    fitText(m_statusLabel, m_statusFont);
    // The model keeps the full board of a Mail game running: no one is to move all the same.
    if (status == game::StatusKind::Tie)
        showGameOver();
}

void StatusPanel::showTurnCounter()
{
    m_turnLabel.setText(fromText(game::turnCounterText(m_model.turnNumber())));
    m_turnLabel.show();
}

void StatusPanel::showTurnOf(const QString& name, bool allowYou)
{
    m_playerLabel.setText(fromText(game::turnLabelText(name.toStdString(), allowYou)));
    m_playerLabel.show();
}

void StatusPanel::showStarted()
{
    showTurnCounter();
    // Only against the computer is the first player "You".
    showTurnOf(m_model.player1Name(), m_model.style() == game::GameStyle::SinglePlayer);
    m_board.setTokenShown(true);
}

void StatusPanel::showLoaded(game::LoadOutcome::Kind kind)
{
    // An unreadable file leaves everything as it was but the emptied board.
    if (kind == game::LoadOutcome::Kind::Unreadable)
        return;
    showTurnCounter();
    // The invitation's answer sets up the turn.
    if (kind == game::LoadOutcome::Kind::Loaded && !m_model.result().isOver()) {
        const bool first = m_model.currentPlayer() == 1;
        showTurnOf(first ? m_model.player1Name() : m_model.player2Name(), first);
    }
    m_board.setTokenShown(!m_model.result().isOver());
}

void StatusPanel::showDeclined()
{
    m_playerLabel.setText(QString());
    m_turnLabel.setText(QString());
    m_board.setTokenShown(false);
}

}  // namespace kestrin::window
