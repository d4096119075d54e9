#pragma once
#include <QIcon>
#include <QString>

namespace kestrin::window {
class IconHolder;
class IconTray;
class IntervalTimer;
}

namespace kestrin::window::scan {

/// The tray icon's states while a reply is awaited: each one is its tip text, its picture and
/// the animation that runs, written in the order the tray expects (tip, picture, refresh).
class ScanTray {
public:
    enum class State {
        Plain,          ///< "Kestrin'" with the program's icon
        Waiting,        ///< the clock, animated
        Sleeping,       ///< the letters Z, animated
        SigningOn,
        Scanning,       ///< the lens at a frame of its own
        YourTurn,       ///< the reply waits for a click
        YourTurnTaken,  ///< "Kestrin'" with the your-turn picture, as the click loads the reply
        Huh,            ///< the sleep was disturbed
    };

    ScanTray(IconTray& tray, const IconHolder& pictures, IntervalTimer& sleepAnimation,
             IntervalTimer& waitAnimation, QIcon programIcon);

    /// `frame` is the scan picture (0..4) of the Scanning state.
    void show(State state, int frame = 0);
    void stopAnimations();
    void stopSleepAnimation();
    void refresh();
    /// The tray icon's flag, cleared once a click has loaded the reply.
    void setTrayFlag(bool on);

private:
    void set(const QString& tip, const QIcon& picture);

    IconTray& m_tray;
    const IconHolder& m_pictures;
    IntervalTimer& m_sleepAnimation;
    IntervalTimer& m_waitAnimation;
    QIcon m_programIcon;
};

}  // namespace kestrin::window::scan
