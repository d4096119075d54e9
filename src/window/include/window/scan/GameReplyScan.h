#pragma once
#include <QPointer>

#include <memory>

namespace kestrin::window {
class GameWindow;
}
namespace kestrin::session {
class ReplyScan;
}

namespace kestrin::window::scan {

/// The reply scan over the main window: its tray icon and pictures, its timers, the "Sleep"
/// label and the window itself; built by the window, lives as long as it.
class GameReplyScan {
public:
    explicit GameReplyScan(GameWindow& game);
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
