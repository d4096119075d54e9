#pragma once
#include "window/dialogs/Prompt.h"
#include "game/TrayAnimation.h"
#include "session/TrayState.h"

#include <QIcon>
#include <QObject>
#include <QString>

namespace kestrin::window {

class TrayPictures;
class IconTray;
class IntervalTimer;

using session::TrayState;

/// The tray icon of the whole window: shows a state as its tip, its picture and a refresh, in
/// that order, and runs the sleep and wait animations and the scanning lens.
class TrayPresenter : public QObject, public session::TrayView {
    Q_OBJECT
public:
    /// `prompt` reports a scan frame out of range.
    TrayPresenter(IconTray& tray, const TrayPictures& pictures, QIcon programIcon, Prompt& prompt,
                  QObject* parent = nullptr);

    /// `frame` is the lens picture (0..4) of the Scanning state. Waiting and Sleeping start
    /// their animation and stop the other one; YourTurn stops both.
    void show(TrayState state, int frame = 0) override;
    /// Shows the picture and tip written last again.
    void refresh() override;
    /// Stops both animations by their intervals.
    void stopAnimations() override;
    void stopSleepAnimation() override;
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
    int nextScanFrame(int current) override;
    void setTrayFlag(bool asleep) override;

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
