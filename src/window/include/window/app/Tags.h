#pragma once
/// Small pieces of window state kept as texts in the tags of windows and controls (the last
/// help code, the tray sleep flag, the first message's edited mark); the game's own state
/// lives in the game model.

#include <QString>
#include <QVariant>
#include <QWidget>

namespace kestrin::window {

inline QString tag(const QObject* o) { return o->property("Tag").toString(); }
inline void setTag(QObject* o, const QString& text) { o->setProperty("Tag", text); }

}  // namespace kestrin::window

namespace kestrin::window {

/// A control's own Visible flag, whether or not its window is on the screen.
inline bool isShown(const QWidget* w) { return !w->isHidden(); }
/// A control's own Enabled flag, whether or not its window or frame is disabled.
inline bool isOwnEnabled(const QWidget* w) { return !w->testAttribute(Qt::WA_ForceDisabled); }

}  // namespace kestrin::window
