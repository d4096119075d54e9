#include "window/scan/GameReplyScan.h"

#include "window/app/Activation.h"
#include "window/app/GameWindow.h"
#include "window/app/StatusPanel.h"
#include "window/help/ContextHelp.h"
#include "window/options/OptionsPane.h"
#include "session/ReplyScan.h"
#include "session/ScanView.h"
#include "window/tray/IconTray.h"
#include "game/GameFile.h"
#include "window/tray/ReplyNotifier.h"
#include "window/app/ProgramRequests.h"
#include "window/tray/TrayPresenter.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QAction>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QShortcut>

namespace kestrin::window::scan {
namespace {

class GameScanView final : public session::ScanView {
public:
    explicit GameScanView(GameWindow& game) : m_game(game) {}

    void closeOptionsPane() override
    {
        if (m_game.options().isOpen())
            m_game.options().toggle();
    }
    void hideHelp() override { m_game.contextHelp().hideBalloon(); }
    bool gameOver() const override { return m_game.model().result().kind == game::GameResult::Kind::Won; }
    int stoneCount() const override { return m_game.model().stoneCount(); }
    void showWindow() override
    {
        if (m_game.isMinimized())
            m_game.showNormal();
        else
            m_game.show();
    }
    void hideWindow() override { m_game.hide(); }
    void minimiseWindow() override { m_game.showMinimized(); }
    void focusWindow() override
    {
        m_game.raise();
        m_game.activateWindow();
    }
    void keepWindowPlaced() override { m_game.activation().setWindowPlaced(true); }
    QString savePath() const override { return m_game.session().gameFilePath(); }
    QString opponentName() const override { return m_game.model().player2Name(); }
    QString opponentAddress() const override { return m_game.optionsModel().opponentAddress(); }
    QString gameStartTime() const override { return m_game.model().startTime(); }
    void setAwaitingReply(bool awaiting) override { m_game.model().setAwaitingReply(awaiting); }
    void notifyYourTurn() override
    {
        // Made at first use: most runs never tell of a reply.
        if (!m_notifier) {
            m_notifier = std::make_unique<ReplyNotifier>(&m_game, &m_game.tray().icon());
            QObject::connect(m_notifier.get(), &ReplyNotifier::boardWanted, &m_game, [this] { bringToFront(m_game); });
        }
        m_notifier->notifyYourTurn(replySender());
    }
    // Who made the move the reply brings: the player not to move in the file it has just
    // written (the board still shows the game before it, where the first reply's sender is
    // not yet named).
    QString replySender() const
    {
        const std::optional<game::GameFileContents> reply = game::loadGameFile(m_game.session().gameFilePath());
        if (!reply)
            return m_game.model().player2Name();
        return QString::fromStdString(reply->currentPlayer == 1 ? reply->player2Name : reply->player1Name);
    }

private:
    GameWindow& m_game;
    std::unique_ptr<ReplyNotifier> m_notifier;
};

/// The "Sleep" label takes a click like a button.
class ClickFilter final : public QObject {
public:
    ClickFilter(QObject* target, session::ReplyScan& flow) : QObject(target), m_flow(flow)
    {
        target->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            m_flow.sleepClicked();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    session::ReplyScan& m_flow;
};

}  // namespace

struct GameReplyScan::Parts {
    explicit Parts(GameWindow& game)
        : view(game), flow(view, game.tray(), game.session(), game.prompt(), IconTray::available())
    {}
    GameScanView view;
    session::ReplyScan flow;
};

GameReplyScan::GameReplyScan(GameWindow& game) : m_parts(std::make_unique<Parts>(game)), m_flow(&m_parts->flow)
{
    QObject::connect(&game.tray().icon(), &IconTray::clicked, m_flow, &session::ReplyScan::trayClicked);
    m_labelClick = new ClickFilter(game.controls().sleepLabel, *m_flow);
    // The wake question's way back to sleep: "press 'S'" while the session offers it.
    auto* sleepKey = new QShortcut(QKeySequence(Qt::Key_S), &game);
    QObject::connect(sleepKey, &QShortcut::activated, m_flow, [&game, flow = m_flow] {
        if (game.session().commands().allows(session::Command::Sleep))
            flow->sleepClicked();
    });
    m_sleepKey = sleepKey;
}

GameReplyScan::~GameReplyScan()
{
    delete m_labelClick;
    delete m_sleepKey;
}

}  // namespace kestrin::window::scan
