#pragma once
#include "window/dialogs/Prompt.h"
#include "game/TrayAnimation.h"
#include "session/TrayState.h"

#include <QIcon>
#include <QObject>
#include <QString>

class QTimer;

namespace kestrin::window {

class TrayPictures;
class IconTray;

using session::TrayState;

/// The tray icon of the whole window: shows a state as its tip, its picture and a refresh, in
/// that order, and runs the sleep and wait animations and the scanning lens.
class TrayPresenter : public QObject, public session::TrayView {
    Q_OBJECT
public:
    /// The animation that runs, if any: one at a time, as the other would overwrite its pictures.
    enum class Animation { None, Sleep, Wait };

    /// `prompt` reports a scan frame out of range.
    TrayPresenter(IconTray& tray, const TrayPictures& pictures, QIcon programIcon, Prompt& prompt,
                  QObject* parent = nullptr);

    /// `frame` is the lens picture (0..4) of the Scanning state. Waiting and Sleeping start
    /// their animation and stop the other one; YourTurn stops both.
    void show(TrayState state, int frame = 0) override;
    /// Shows the picture and tip written last again.
    void refresh() override;
    void stopAnimations() override;
    /// Stops the sleep animation only; a wait animation goes on.
    void stopSleepAnimation() override;
    Animation animation() const { return m_animation; }

    /// The tray icon itself: added, removed, and its flag.
    IconTray& icon() const { return m_tray; }

    const game::SleepAnimation& sleepAnimation() const { return m_sleepAnimation; }

    /// The next picture of the scanning lens (0..4); reports and returns 0 for a frame above 4.
    int nextScanFrame(int current) override;
    void setTrayFlag(bool asleep) override;

private:
    void set(const QString& tip, const QIcon& picture);
    /// One tick of each animation, from "Tim_SlpIco" and "Tim_WaitIco"; a tick of an animation
    /// that does not run does nothing.
    void sleepTick();
    void waitTick();
    /// Starts `animation` afresh and stops the other; None stops both.
    void run(Animation animation);

    // The sleep animation starts at 300 ms and its own steps set the intervals after that.
    static constexpr int kSleepStartInterval = 300;
    static constexpr int kWaitInterval = 1250;

    IconTray& m_tray;
    const TrayPictures& m_pictures;
    QIcon m_programIcon;
    Prompt& m_prompt;
    QTimer* m_sleepTimer;
    QTimer* m_waitTimer;
    Animation m_animation = Animation::None;
    game::SleepAnimation m_sleepAnimation;
    game::WaitAnimation m_waitAnimation;
};

}  // namespace kestrin::window
