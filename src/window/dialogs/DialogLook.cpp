#include "window/dialogs/DialogLook.h"

#include "window/board/Artwork.h"
#include "window/app/ScreenPlacement.h"
#include "window/app/Twips.h"

#include <QFont>
#include <QFrame>
#include <QLineEdit>
#include <QPalette>
#include <QWidget>

namespace kestrin::window::dialoglook {

void makeDialogWindow(QWidget* w)
{
    // A tool window keeps the dialog out of the taskbar; no frame, no title bar.
    w->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    w->setFixedSize(px(kDialogWidthTwips), px(kDialogHeightTwips));
    // The face the pane uses: this desktop's sans runs wider than the one the layout was drawn
    // for, so a pixel smaller keeps the captions within their labels.
    w->setFont(artwork::smallPanelFont());
    w->setPalette(artwork::panelPalette());
    w->setAutoFillBackground(true);
}

void makeTextBox(QWidget* box, QColor text)
{
    const QString cls = QString::fromLatin1(box->metaObject()->className());
    box->setStyleSheet(QStringLiteral("%1 { color: %2; background: black; border: none; padding: 0 2px; }"
                                      " %1:disabled { color: %3; }")
                           .arg(cls, text.name(), text.darker(170).name()));
    if (auto* line = qobject_cast<QLineEdit*>(box))
        line->setFrame(false);
    else if (auto* frame = qobject_cast<QFrame*>(box))
        frame->setFrameShape(QFrame::NoFrame);
}

void placeBeside(QWidget* dialog, const QWidget& mainWindow)
{
    moveInsideScreen(*dialog, QPoint(mainWindow.x() + px(kOffsetLeftTwips), mainWindow.y() + px(kOffsetTopTwips)));
}

}  // namespace kestrin::window::dialoglook
