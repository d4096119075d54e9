/*
 * Connects the reply scan's flow to the real window. The flow drives the window, the options pane,
 * the help balloon and the game session through a view, while clicks on the tray icon, clicks on
 * the sleep label and the S key come back into the flow as calls. View and flow live together in
 * one private struct, and the input hooks hang on the window's own widgets, so they are removed
 * before the flow is freed.
 */
#include "window/scan/GameReplyScan.h"

#include "window/help/ContextHelp.h"
#include "window/options/OptionsPane.h"
#include "session/ReplyScan.h"
#include "session/ScanView.h"
#include "window/tray/IconTray.h"
#include "game/GameFile.h"
#include "window/tray/ReplyNotifier.h"
#include "session/GameSession.h"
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
    explicit GameScanView(ScanWindowParts parts) : m_parts(std::move(parts)) {}

    void closeOptionsPane() override
    {
        // toggle() would open a closed pane, so it is called only while the pane is open.
        if (m_parts.options.isOpen())
            m_parts.options.toggle();
    }
    void hideHelp() override { m_parts.help.hideBalloon(); }
    // Only a win counts as over; every other result kind gives false.
    bool gameOver() const override { return model().result().kind == game::GameResult::Kind::Won; }
    int stoneCount() const override { return model().stoneCount(); }
    void showWindow() override
    {
        // show() alone would leave a minimised window minimised, so that case needs showNormal().
        if (window().isMinimized())
            window().showNormal();
        else
            window().show();
    }
    void hideWindow() override { window().hide(); }
    void minimiseWindow() override { window().showMinimized(); }
    void focusWindow() override
    {
        window().raise();
        window().activateWindow();
    }
    void keepWindowPlaced() override { m_parts.keepWindowPlaced(); }
    QString savePath() const override { return m_parts.session.gameFilePath(); }
    QString opponentName() const override { return model().player2Name(); }
    QString opponentAddress() const override { return m_parts.session.options().opponentAddress(); }
    QString gameStartTime() const override { return model().startTime(); }
    void setAwaitingReply(bool awaiting) override { m_parts.session.model().setAwaitingReply(awaiting); }
    void notifyYourTurn() override
    {
        // Made at first use: most runs never tell of a reply.
        if (!m_notifier) {
            m_notifier = std::make_unique<ReplyNotifier>(&window(), &m_parts.tray.icon());
            QObject::connect(m_notifier.get(), &ReplyNotifier::boardWanted, &window(),
                             [this] { m_parts.bringToFront(); });
        }
        m_notifier->notifyYourTurn(replySender());
    }
    // Who made the move the reply brings: the player not to move in the file it has just
    // written (the board still shows the game before it, where the first reply's sender is
    // not yet named).
    QString replySender() const
    {
        // Read from disk at each call, so the reply must already be written to the game file. With
        // currentPlayer 1, player 1 is to move next, so player 2 sent the reply; any other value
        // names player 1. If the file can't be loaded, the model's second player stands in.
        const std::optional<game::GameFileContents> reply = game::loadGameFile(m_parts.session.gameFilePath());
        if (!reply)
            return model().player2Name();
        return QString::fromStdString(reply->currentPlayer == 1 ? reply->player2Name : reply->player1Name);
    }

private:
    QWidget& window() const { return m_parts.window; }
    const game::GameModel& model() const { return m_parts.session.model(); }

    ScanWindowParts m_parts;
    std::unique_ptr<ReplyNotifier> m_notifier;
};

/// The "Sleep" label takes a click like a button.
class ClickFilter final : public QObject {
public:
    // The watched label becomes the filter's parent, so the filter can't outlive it.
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
            // True ends the handling of a left release here, so the label never sees it; all other
            // events pass through.
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    session::ReplyScan& m_flow;
};

}  // namespace

struct GameReplyScan::Parts {
    explicit Parts(const ScanWindowParts& window)
        : view(window), flow(view, window.tray, window.session, window.prompt, IconTray::available())
    {}
    // The flow is constructed from the view, so the view must stay declared first; it is then also
    // destroyed last.
    GameScanView view;
    session::ReplyScan flow;
};

GameReplyScan::GameReplyScan(ScanWindowParts parts) : m_parts(std::make_unique<Parts>(parts)), m_flow(&m_parts->flow)
{
    QObject::connect(&parts.tray.icon(), &IconTray::clicked, m_flow, &session::ReplyScan::trayClicked);
    m_labelClick = new ClickFilter(&parts.sleepLabel, *m_flow);
    // The wake question's way back to sleep: "press 'S'" while the session offers it.
    auto* sleepKey = new QShortcut(QKeySequence(Qt::Key_S), &parts.window);
    QObject::connect(sleepKey, &QShortcut::activated, m_flow, [&game = parts.session, flow = m_flow] {
        // The shortcut stays active all the time, so the session is asked at each press; when
        // Sleep isn't allowed, the key does nothing.
        if (game.commands().allows(session::Command::Sleep))
            flow->sleepClicked();
    });
    m_sleepKey = sleepKey;
}

GameReplyScan::~GameReplyScan()
{
    // The filter and the shortcut both call into the flow, and their parent widgets may live
    // longer than this object, so they go while m_parts still holds the flow.
    delete m_labelClick;
    delete m_sleepKey;
}

}  // namespace kestrin::window::scan
