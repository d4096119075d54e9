#include "window/tray/TrayPresenter.h"

#include "window/dialogs/Prompt.h"
#include "window/tray/TrayPictures.h"
#include "window/tray/IconTray.h"
#include "window/tray/IntervalTimer.h"

#include <QDateTime>
#include <QRandomGenerator>

namespace kestrin::window {

TrayPresenter::TrayPresenter(IconTray& tray, const TrayPictures& pictures, QIcon programIcon, Prompt& prompt,
                             QObject* parent)
    : QObject(parent), m_tray(tray), m_pictures(pictures), m_programIcon(std::move(programIcon)), m_prompt(prompt),
      m_sleepTimer(new IntervalTimer(QStringLiteral("Tim_SlpIco"), 0, true, this)),
      m_waitTimer(new IntervalTimer(QStringLiteral("Tim_WaitIco"), 0, true, this))
{
    setObjectName(QStringLiteral("TrayPresenter"));
    connect(m_sleepTimer, &IntervalTimer::timeout, this, &TrayPresenter::sleepTick);
    connect(m_waitTimer, &IntervalTimer::timeout, this, &TrayPresenter::waitTick);
}

void TrayPresenter::set(const QString& tip, const QIcon& picture)
{
    m_tray.setTipText(tip);
    m_tray.setIcon(picture);
    m_tray.refresh();
}

void TrayPresenter::refresh() { m_tray.refresh(); }

void TrayPresenter::stopAnimations()
{
    m_sleepTimer->setInterval(0);
    m_waitTimer->setInterval(0);
}

void TrayPresenter::stopSleepAnimation() { m_sleepTimer->setEnabled(false); }

void TrayPresenter::stopAll()
{
    m_sleepTimer->setEnabled(false);
    m_waitTimer->setEnabled(false);
}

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
        // One animation at a time: the other would overwrite this one's pictures.
        m_sleepTimer->setInterval(0);
        m_waitTimer->setInterval(1250);
        m_waitTimer->setEnabled(true);
        break;
    case TrayState::Sleeping:
        set(tr("Kestrin' - Sleeping"), m_pictures.sleepIcon(0));
        m_waitTimer->setInterval(0);
        m_sleepTimer->setInterval(300);
        m_sleepTimer->setEnabled(true);
        break;
    case TrayState::Scanning:
        set(tr("Kestrin' - Scanning..."), m_pictures.scanIcon(frame));
        break;
    case TrayState::YourTurn:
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
    const auto step = m_sleepAnimation.tick(m_sleepTimer->interval());
    m_sleepTimer->setInterval(step.interval);
    m_tray.setIcon(step.picture < 0 ? m_programIcon : m_pictures.sleepIcon(step.picture));
    m_tray.refresh();
    if (step.stop) {
        m_sleepTimer->setEnabled(false);
        m_sleepTimer->setInterval(0);
    }
}

void TrayPresenter::waitTick()
{
    const auto step = m_waitAnimation.tick(m_waitTimer->interval());
    m_tray.setIcon(m_pictures.waitIcon(step.picture));
    m_tray.refresh();
    if (step.stop)
        m_waitTimer->setEnabled(false);
}

void TrayPresenter::setTrayFlag(bool asleep) { m_tray.setTrayFlag(asleep); }

int TrayPresenter::nextScanFrame(int current)
{
    // Seeded afresh from the clock at every call.
    QRandomGenerator rng(static_cast<quint32>(QDateTime::currentMSecsSinceEpoch()));
    const auto next = game::AnimateScanIcon(current, [&rng](int n) { return static_cast<int>(rng.bounded(n)); });
    if (!next) {
        m_prompt.message(tr("Error animating Search Icon. Index out of range. Index = %1").arg(current));
        return 0;
    }
    return *next;
}

}  // namespace kestrin::window
