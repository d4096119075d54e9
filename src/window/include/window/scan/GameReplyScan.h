#pragma once
#include "window/dialogs/Prompt.h"

#include <QPointer>

#include <functional>
#include <memory>

class QLabel;
class QWidget;

namespace kestrin::window {
class ContextHelp;
class OptionsPane;
class TrayPresenter;
}  // namespace kestrin::window
namespace kestrin::session {
class GameSession;
class ReplyScan;
}  // namespace kestrin::session

namespace kestrin::window::scan {

/// What the reply scan shows itself on: the main window and its parts. Each outlives the scan.
struct ScanWindowParts {
    QWidget& window;
    /// "lblSleep", which takes a click like a button.
    QLabel& sleepLabel;
    session::GameSession& session;
    TrayPresenter& tray;
    Prompt& prompt;
    /// Closed when the window goes to the tray.
    OptionsPane& options;
    ContextHelp& help;
    /// The window has been placed: its next activation leaves it where it is.
    std::function<void()> keepWindowPlaced;
    /// The reply notice's click: the board comes to the front.
    std::function<void()> bringToFront;
};

/// The reply scan over the main window: its tray icon and pictures, its timers, the "Sleep"
/// label and the window itself; built by the window, lives as long as it.
class GameReplyScan {
public:
    explicit GameReplyScan(ScanWindowParts parts);
    ~GameReplyScan();
    GameReplyScan(const GameReplyScan&) = delete;
    GameReplyScan& operator=(const GameReplyScan&) = delete;

    session::ReplyScan& flow() { return *m_flow; }

private:
    struct Parts;
    std::unique_ptr<Parts> m_parts;
    session::ReplyScan* m_flow;
    /// The label's click and the sleep key, which live on the window's widgets.
    QPointer<QObject> m_labelClick;
    QPointer<QObject> m_sleepKey;
};

}  // namespace kestrin::window::scan
