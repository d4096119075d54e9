#pragma once
// One tick of a window's named timer, delivered at once, as the timer itself would deliver it.

#include <QMetaObject>
#include <QTimer>
#include <gtest/gtest.h>

namespace kestrin::window::testing {

inline void tickTimer(const QObject& owner, const char* name)
{
    auto* timer = owner.findChild<QTimer*>(QString::fromLatin1(name));
    ASSERT_NE(timer, nullptr) << name;
    ASSERT_TRUE(QMetaObject::invokeMethod(timer, "timeout")) << name;
}

/// Whether the named timer is counting towards its next tick.
inline bool timerRuns(const QObject& owner, const char* name)
{
    auto* timer = owner.findChild<QTimer*>(QString::fromLatin1(name));
    EXPECT_NE(timer, nullptr) << name;
    return timer && timer->isActive();
}

}  // namespace kestrin::window::testing
