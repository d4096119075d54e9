#include "window/app/WindowUtilities.h"

#include "window/about/AboutBox.h"
#include "window/help/ContextHelp.h"
#include "window/app/Activation.h"
#include "window/tray/TrayPictures.h"
#include "window/app/GameWindow.h"
#include "window/options/OptionsPane.h"

#include <session/ExitStep.h>

#include <QCoreApplication>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QAction>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QWindow>
#if QT_CONFIG(sessionmanager)
#include <QSessionManager>
#endif

namespace kestrin::window {
namespace {

const QString kAnyGameFile = QStringLiteral("*.kgm");

// The main window's desktop events: activation, close requests to it, the drag bar with a button held, and the about button.
class DesktopEvents : public QObject {
public:
    explicit DesktopEvents(GameWindow& game) : QObject(&game), m_game(game) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::WindowActivate:
            if (watched == &m_game)
                m_game.activation().activate();
            return false;
        case QEvent::Close:
            if (watched == &m_game) {
                closeRequest(static_cast<QCloseEvent*>(event));
                return true;
            }
            return false;
        case QEvent::MouseButtonPress:
            if (watched == m_game.controls().dragBar) {
                // Where the bar was grabbed, for a drag the window system does not do itself.
                m_grab = static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - m_game.pos();
                return true;
            }
            return watched == aboutButton();
        case QEvent::MouseMove:
            if (watched == m_game.controls().dragBar && !m_game.session().inputHeld() &&
                (static_cast<QMouseEvent*>(event)->buttons() & Qt::LeftButton)) {
                if (!m_systemMove) {
                    dragWindow(m_game);
                    m_systemMove = m_game.windowHandle() && m_game.windowHandle()->startSystemMove();
                    if (m_systemMove)
                        return true;
                }
                if (!m_systemMove)
                    m_game.move(static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - m_grab);
                return true;
            }
            return false;
        case QEvent::MouseButtonRelease:
            if (watched == m_game.controls().dragBar) {
                m_systemMove = false;
                return true;
            }
            if (watched == aboutButton() && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                aboutBox(m_game, m_game.prompt()).showAbout();
                return true;
            }
            return false;
        default:
            return false;
        }
    }

private:
    // The pane's about button, once the pane has its controls (only then is it watched).
    const QLabel* aboutButton() const
    {
        OptionsPane& pane = m_game.options();
        return pane.hasControls() ? pane.controls().aboutButton : nullptr;
    }

    // A close request runs the exit step; the close is accepted only when the program ends.
    // While Exit is held back (a move is being mailed) the request is refused where the player
    // sees it: the window comes to the front with a beep.
    void closeRequest(QCloseEvent* event)
    {
        const session::ExitStep::Result result = m_game.exitStep().request(m_game.prompt());
        if (result == session::ExitStep::Result::HeldBack) {
            QApplication::beep();
            m_game.raise();
            m_game.activateWindow();
        }
        // An end that waits for the mail's sign-off closes the window itself once it comes.
        event->setAccepted(result == session::ExitStep::Result::Ended && m_game.programEnded());
    }

    GameWindow& m_game;
    QPoint m_grab;
    bool m_systemMove = false;
};

}  // namespace

bool logOut(GameWindow& game, bool mayAsk) { return game.exitStep().logOut(game.prompt(), mayAsk); }

void dragWindow(GameWindow& game)
{
    game.contextHelp().hideBalloon();
    game.controls().helpStrip->hide();
    if (game.options().isOpen())
        game.options().toggle();
}

void browseForSaveFile(GameWindow& game)
{
    QFileDialog dialog(&game, QCoreApplication::translate("GameWindow", "Kestrin' - Browse for Save file"),
                       QDir::currentPath(), kAnyGameFile);
    dialog.setObjectName(QStringLiteral("ComDlg"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("kgm"));
    // The dialog only names the file; choosing the game that is already there is the usual case.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.selectFile(kAnyGameFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString chosen = dialog.selectedFiles().constFirst();
    if (QFileInfo(chosen).fileName() != kAnyGameFile)
        game.session().setGameFilePath(chosen);
}

void connectDesktop(GameWindow& game)
{
    installContextHelp(game);
    auto* events = new DesktopEvents(game);
    game.installEventFilter(events);
    game.controls().dragBar->installEventFilter(events);
    OptionsPane& pane = game.options();
    QObject::connect(&pane, &OptionsPane::controlsMade, events,
                     [&pane, events] { pane.controls().aboutButton->installEventFilter(events); });
#if QT_CONFIG(sessionmanager)
    // Logging out ends the program through the exit step, or is cancelled by the player.
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, &game, [&game](QSessionManager& manager) {
        const bool mayAsk = manager.allowsInteraction();
        const bool declined = logOut(game, mayAsk);
        if (mayAsk)
            manager.release();
        if (declined)
            manager.cancel();
    });
#endif
}

}  // namespace kestrin::window
