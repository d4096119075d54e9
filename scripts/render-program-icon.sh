#!/usr/bin/env bash
# Draws board.svg as the SVG icon engine does, at the sizes a window's icon is set in, into
# src/window/icons/board-N.argb (raw ARGB32 premultiplied): the program icon's ready-drawn
# pictures. Run it after changing board.svg; the Tray tests fail while they are stale.
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/render.cpp" <<'CPP'
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QIcon icon;
    icon.addFile(QString::fromLocal8Bit(argv[1]), QSize(32, 32));   // as the program adds it
    for (int side : {16, 32, 64, 128}) {
        const QImage image = icon.pixmap(QSize(side, side), 1.0).toImage()
                                 .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QFile out(QStringLiteral("%1/board-%2.argb").arg(QString::fromLocal8Bit(argv[2])).arg(side));
        if (!out.open(QIODevice::WriteOnly))
            return 1;
        out.write(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
    }
    return 0;
}
CPP
c++ -std=c++17 -fPIC "$work/render.cpp" -o "$work/render" $(pkg-config --cflags --libs Qt6Gui)
QT_QPA_PLATFORM=offscreen "$work/render" src/window/icons/board.svg src/window/icons
