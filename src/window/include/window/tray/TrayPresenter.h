#pragma once
#include "game/TrayAnimation.h"

#include <QIcon>
#include <QObject>
#include <QString>

namespace kestrin::window {

class TrayPictures;
class IconTray;
class IntervalTimer;
class Prompt;

/// What the tray icon says about the program, each one a tip text and a picture.
enum class TrayState {
    Plain,          ///< "Kestrin'" with the program's icon
    Loading,        ///< a game file is being read
    Thinking,       ///< the computer chooses its move
    GameOver,       ///< the game has been won
    Sending,        ///< a move is being mailed
    SigningOn,      ///< signing on to mail for the reply scan
    SigningOff,     ///< signing off mail as the program ends
    Waiting,        ///< the clock, animated, while the reply is awaited on screen
    Sleeping,       ///< the letters Z, animated, while the reply is awaited in the tray
    Scanning,       ///< the lens at a frame of its own
    YourTurn,       ///< the reply waits for a click
    YourTurnTaken,  ///< "Kestrin'" with the your-turn picture, as the click loads the reply
    Huh,            ///< the sleep was disturbed
};

/// The tray icon of the whole window: shows a state as its tip, its picture and a refresh, in
/// that order, and runs the sleep and wait animations and the scanning lens.
class TrayPresenter : public QObject {
    Q_OBJECT
public:
    /// `prompt` reports a scan frame out of range.
    TrayPresenter(IconTray& tray, const TrayPictures& pictures, QIcon programIcon, Prompt& prompt,
                  QObject* parent = nullptr);

    /// `frame` is the lens picture (0..4) of the Scanning state. Waiting and Sleeping start
    /// their animation and stop the other one; YourTurn stops both.
    void show(TrayState state, int frame = 0);
    /// Shows the picture and tip written last again.
    void refresh();
    /// Stops both animations by their intervals.
    void stopAnimations();
    void stopSleepAnimation();
    /// Stops every animation for good: the program ends.
    void stopAll();

    /// The tray icon itself: added, removed, and its flag.
    IconTray& icon() const { return m_tray; }

    /// One tick of each animation (the timers call these).
    void sleepTick();
    void waitTick();
    /// "Tim_SlpIco" and "Tim_WaitIco": the clocks of the two animations.
    IntervalTimer& sleepTimer() const { return *m_sleepTimer; }
    IntervalTimer& waitTimer() const { return *m_waitTimer; }
    const game::SleepAnimation& sleepAnimation() const { return m_sleepAnimation; }

    /// The next picture of the scanning lens (0..4); reports and returns 0 for a frame above 4.
    int nextScanFrame(int current);

private:
    void set(const QString& tip, const QIcon& picture);

    IconTray& m_tray;
    const TrayPictures& m_pictures;
    QIcon m_programIcon;
    Prompt& m_prompt;
    IntervalTimer* m_sleepTimer;
    IntervalTimer* m_waitTimer;
    game::SleepAnimation m_sleepAnimation;
    game::WaitAnimation m_waitAnimation;
};

}  // namespace kestrin::window
