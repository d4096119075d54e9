/*
 * Turns the program's states into the tray icon's tip and picture, and plays the sleeping and
 * waiting animations. show() sets the first picture and lets run() start the matching timer, whose
 * ticks then change the picture but not the tip. run() keeps at most one of the two timers going.
 * Apart from YourTurn, the states without an animation leave a running one alone, so its next tick
 * replaces their picture unless stopAnimations() is called.
 */
#include "window/tray/TrayPresenter.h"

#include "window/dialogs/Prompt.h"
#include "window/tray/TrayPictures.h"
#include "window/tray/IconTray.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QTimer>

namespace kestrin::window {

// Both timers are children of the presenter and stay idle until run() starts one. The tray is held
// by reference and must outlive the presenter.
TrayPresenter::TrayPresenter(IconTray& tray, const TrayPictures& pictures, QIcon programIcon, Prompt& prompt,
                             QObject* parent)
    : QObject(parent), m_tray(tray), m_pictures(pictures), m_programIcon(std::move(programIcon)), m_prompt(prompt),
      m_sleepTimer(new QTimer(this)), m_waitTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("TrayPresenter"));
    m_sleepTimer->setObjectName(QStringLiteral("Tim_SlpIco"));
    m_waitTimer->setObjectName(QStringLiteral("Tim_WaitIco"));
    connect(m_sleepTimer, &QTimer::timeout, this, &TrayPresenter::sleepTick);
    connect(m_waitTimer, &QTimer::timeout, this, &TrayPresenter::waitTick);
}

void TrayPresenter::set(const QString& tip, const QIcon& picture)
{
    m_tray.setTipText(tip);
    m_tray.setIcon(picture);
    m_tray.refresh();
}

void TrayPresenter::refresh() { m_tray.refresh(); }

void TrayPresenter::run(Animation animation)
{
    m_animation = animation;
    // Starting one that already runs counts its first interval again.
    if (animation == Animation::Sleep)
        m_sleepTimer->start(kSleepStartInterval);
    else
        m_sleepTimer->stop();
    if (animation == Animation::Wait)
        m_waitTimer->start(kWaitInterval);
    else
        m_waitTimer->stop();
}

void TrayPresenter::stopAnimations() { run(Animation::None); }

// Unlike stopAnimations(), leaves a waiting animation running.
void TrayPresenter::stopSleepAnimation()
{
    if (m_animation == Animation::Sleep)
        run(Animation::None);
}

// The frame counts for Scanning alone; Waiting and Sleeping begin at picture 0.
void TrayPresenter::show(TrayState state, int frame)
{
    switch (state) {
    case TrayState::Plain:
        set(tr("Kestrin'"), m_programIcon);
        break;
    case TrayState::Loading:
        set(tr("Kestrin' - Loading..."), m_pictures.loadIcon());
        break;
    case TrayState::Thinking:
        set(tr("Kestrin' - Thinking..."), m_pictures.thinkIcon());
        break;
    case TrayState::GameOver:
        set(tr("Kestrin' - Game Over"), m_pictures.gameOverIcon());
        break;
    case TrayState::Sending:
        set(tr("Kestrin' - Sending..."), m_pictures.sendIcon());
        break;
    case TrayState::SigningOn:
        set(tr("Kestrin' - Signing On to Mail.."), m_pictures.signOnIcon());
        break;
    case TrayState::SigningOff:
        set(tr("Kestrin' - Signing Off Mail..."), m_pictures.signOffIcon());
        break;
    case TrayState::Waiting:
        set(tr("Kestrin' - Waiting"), m_pictures.waitIcon(0));
        run(Animation::Wait);
        break;
    case TrayState::Sleeping:
        set(tr("Kestrin' - Sleeping"), m_pictures.sleepIcon(0));
        run(Animation::Sleep);
        break;
    case TrayState::Scanning:
        set(tr("Kestrin' - Scanning..."), m_pictures.scanIcon(frame));
        break;
    case TrayState::YourTurn:
        // Stopped before the picture is set, so that no later tick paints over it.
        stopAnimations();
        set(tr("Kestrin' - Your Turn"), m_pictures.yourTurnIcon());
        break;
    case TrayState::YourTurnTaken:
        set(tr("Kestrin'"), m_pictures.yourTurnIcon());
        break;
    case TrayState::Huh:
        set(tr("Kestrin' - Huh?"), m_pictures.huhIcon());
        break;
    }
}

void TrayPresenter::sleepTick()
{
    if (m_animation != Animation::Sleep)
        return;
    const auto step = m_sleepAnimation.tick();
    // A negative picture number stands for the program's own icon.
    m_tray.setIcon(step.picture < 0 ? m_programIcon : m_pictures.sleepIcon(step.picture));
    m_tray.refresh();
    // Each sleep step brings its own interval, so the timer is started anew with it, while the
    // wait timer simply repeats at a fixed one.
    if (step.stop)
        run(Animation::None);
    else
        m_sleepTimer->start(step.interval);
}

void TrayPresenter::waitTick()
{
    if (m_animation != Animation::Wait)
        return;
    const auto step = m_waitAnimation.tick(kWaitInterval);
    m_tray.setIcon(m_pictures.waitIcon(step.picture));
    m_tray.refresh();
    if (step.stop)
        run(Animation::None);
}

void TrayPresenter::setTrayFlag(bool asleep) { m_tray.setTrayFlag(asleep); }

// The draw depends on the clock's millisecond: two calls within the same one, with the same
// current frame, give the same next frame.
int TrayPresenter::nextScanFrame(int current)
{
    // Seeded afresh from the clock at every call.
    QRandomGenerator rng(static_cast<quint32>(QDateTime::currentMSecsSinceEpoch()));
    const auto next = game::animateScanIcon(current, [&rng](int n) { return static_cast<int>(rng.bounded(n)); });
    // No result means the current frame was out of range: the player is told the index, and
    // scanning resumes from frame 0.
    if (!next) {
        m_prompt.message(tr("Error animating Search Icon. Index out of range. Index = %1").arg(current));
        return 0;
    }
    return *next;
}

}  // namespace kestrin::window
