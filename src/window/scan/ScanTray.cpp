/*
 * Presents the scan's current state in the tray as a tip and a picture. show() picks both for the
 * state and, for Waiting and Sleeping, also sets one of the two animation timers going, while the
 * caller chooses the frame for Scanning.
 */
#include "window/scan/ScanTray.h"

#include "window/tray/IconHolder.h"
#include "window/tray/IconTray.h"
#include "window/tray/IntervalTimer.h"

namespace kestrin::window::scan {

ScanTray::ScanTray(IconTray& tray, const IconHolder& pictures, IntervalTimer& sleepAnimation,
                   IntervalTimer& waitAnimation, QIcon programIcon)
    : m_tray(tray),
      m_pictures(pictures),
      m_sleepAnimation(sleepAnimation),
      m_waitAnimation(waitAnimation),
      m_programIcon(std::move(programIcon))
{
}

void ScanTray::set(const QString& tip, const QIcon& picture)
{
    m_tray.setTipText(tip);
    m_tray.setIcon(picture);
    m_tray.Update();
}

void ScanTray::stopAnimations()
{
    m_sleepAnimation.setInterval(0);
    m_waitAnimation.setInterval(0);
}

// Unlike stopAnimations(), this leaves the interval as it was and clears only the enabled flag.
// Sleeping sets both again, so it restarts the animation after either kind of stop.
void ScanTray::stopSleepAnimation() { m_sleepAnimation.setEnabled(false); }

void ScanTray::refresh() { m_tray.Update(); }

void ScanTray::setTrayFlag(bool on) { m_tray.setTrayFlag(on); }

void ScanTray::show(State state, int frame)
{
    switch (state) {
    // The timers are left alone here, so a caller coming from an animated state stops them first.
    case State::Plain:
        set(QStringLiteral("Kestrin'"), m_programIcon);
        break;
    case State::Waiting:
        set(QStringLiteral("Kestrin' - Waiting"), m_pictures.waitIcon(0));
        // One animation at a time: the other would overwrite this one's pictures.
        m_sleepAnimation.setInterval(0);
        // A slow beat: 1250 ms a step against 300 ms for sleeping, about four sleep steps to one
        // of these.
        m_waitAnimation.setInterval(1250);
        m_waitAnimation.setEnabled(true);
        break;
    case State::Sleeping:
        set(QStringLiteral("Kestrin' - Sleeping"), m_pictures.sleepIcon(0));
        m_waitAnimation.setInterval(0);
        m_sleepAnimation.setInterval(300);
        m_sleepAnimation.setEnabled(true);
        break;
    case State::SigningOn:
        set(QStringLiteral("Kestrin' - Signing On to Mail.."), m_pictures.signOnIcon());
        break;
    case State::Scanning:
        set(QStringLiteral("Kestrin' - Scanning..."), m_pictures.scanIcon(frame));
        break;
    case State::YourTurn:
        // This picture has to stay until the player reacts, so neither timer may go on to replace
        // it.
        stopAnimations();
        set(QStringLiteral("Kestrin' - Your Turn"), m_pictures.yourTurnIcon());
        break;
    case State::YourTurnTaken:
        set(QStringLiteral("Kestrin'"), m_pictures.yourTurnIcon());
        break;
    case State::Huh:
        set(QStringLiteral("Kestrin' - Huh?"), m_pictures.huhIcon());
        break;
    }
}

}  // namespace kestrin::window::scan
