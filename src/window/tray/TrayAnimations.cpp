/*
 * Advances the tray pictures one step per timer tick. Each tick handler passes its timer's
 * interval to an animation object, shows the picture it gets back and turns the timer off when
 * told to stop. The scan picture has no timer here: its caller passes in the current index and
 * gets the next.
 */
#include "game/TrayAnimation.h"
#include "window/tray/IconHolder.h"
#include "window/tray/IconTray.h"
#include "window/tray/IntervalTimer.h"
#include "window/dialogs/Prompt.h"
#include "window/app/TheGame.h"

#include <QDateTime>
#include <QRandomGenerator>

namespace kestrin::window {

void TheGame::Tim_SlpIco_Timer()
{
    const auto step = m_sleepAnimation.tick(m_timSlpIco->interval());
    m_timSlpIco->setInterval(step.interval);
    // A negative picture number selects the window's own icon.
    m_icoTry->setIcon(step.picture < 0 ? windowIcon() : m_iconHolder->sleepIcon(step.picture));
    m_icoTry->Update();
    // Comes after the new interval is set, so a stopping tick leaves it at 0.
    if (step.stop) {
        m_timSlpIco->setEnabled(false);
        m_timSlpIco->setInterval(0);
    }
}

void TheGame::Tim_WaitIco_Timer()
{
    const auto step = m_waitAnimation.tick(m_timWaitIco->interval());
    m_icoTry->setIcon(m_iconHolder->waitIcon(step.picture));
    m_icoTry->Update();
    if (step.stop)
        m_timWaitIco->setEnabled(false);
}

int TheGame::AnimateScanIcon(int current)
{
    // Seeded afresh from the clock at every call.
    QRandomGenerator rng(static_cast<quint32>(QDateTime::currentMSecsSinceEpoch()));
    const auto next = game::AnimateScanIcon(current, [&rng](int n) { return static_cast<int>(rng.bounded(n)); });
    if (!next) {
        m_prompt->message(QStringLiteral("Error animating Search Icon. Index out of range. Index = ") +
                          QString::number(current));
        // Picture 0 lets the caller carry on after the message.
        return 0;
    }
    return *next;
}

}  // namespace kestrin::window
