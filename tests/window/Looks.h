#pragma once
#include <QIcon>
#include <QImage>

/// How a picture looks on the screen: the tray tests compare the icon shown with the one
/// expected by what the player sees, not by which object carries it.
inline QImage looks(const QIcon& icon) { return icon.pixmap(QSize(32, 32)).toImage(); }
