/*
 * Gives the new-game dialogs their common look: font, window style, text box colours and their
 * place over the main window. makeDialogWindow uses boardFont, and sizes and offsets pass through
 * px, as they are given in twips.
 */
#include "window/DialogLook.h"

#include "window/Twips.h"

#include <QFont>
#include <QFrame>
#include <QLineEdit>
#include <QPalette>
#include <QWidget>

namespace kestrin::window::dialoglook {

QFont boardFont()
{
    QFont f;
    // Tried in this order; the style hint guides the choice when none is installed.
    f.setFamilies({QStringLiteral("Nimbus Sans"), QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                   QStringLiteral("Arial"), QStringLiteral("Helvetica"), QStringLiteral("Sans Serif")});
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(8.25);
    return f;
}

// Call it before showing the dialog, because changing the window flags hides a visible widget.
void makeDialogWindow(QWidget* w)
{
    // A tool window keeps the dialog out of the taskbar; no frame, no title bar.
    w->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    w->setFixedSize(px(kDialogWidthTwips), px(kDialogHeightTwips));
    w->setFont(boardFont());
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, QColor(192, 192, 192));
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

void makeTextBox(QWidget* box, QColor text)
{
    // The class name limits the style to this kind of widget, so children of other kinds keep
    // theirs. Disabled text gets half the brightness.
    const QString cls = QString::fromLatin1(box->metaObject()->className());
    box->setStyleSheet(QStringLiteral("%1 { color: %2; background: black; border: none; padding: 0 2px; }"
                                      " %1:disabled { color: %3; }")
                           .arg(cls, text.name(), text.darker(200).name()));
    // QLineEdit is no QFrame and has its own frame switch.
    if (auto* line = qobject_cast<QLineEdit*>(box))
        line->setFrame(false);
    else if (auto* frame = qobject_cast<QFrame*>(box))
        frame->setFrameShape(QFrame::NoFrame);
}

void placeBeside(QWidget* dialog, const QWidget& mainWindow)
{
    dialog->move(mainWindow.x() + px(kOffsetLeftTwips), mainWindow.y() + px(kOffsetTopTwips));
}

}  // namespace kestrin::window::dialoglook
