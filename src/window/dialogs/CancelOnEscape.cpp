/*
 * Makes Escape and a window close request act as a click on the dialog's cancel button, so backing
 * out runs the same connected code whichever way the user does it.
 */
#include "window/dialogs/CancelOnEscape.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace kestrin::window {
namespace {

class CancelFilter final : public QObject {
public:
    CancelFilter(QWidget* dialog, QAbstractButton* cancel) : QObject(dialog), m_cancel(cancel) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Key events reach the dialog only when no control in it took them.
        const bool escape = event->type() == QEvent::KeyPress &&
                            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
                            static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier;
        const bool close = event->type() == QEvent::Close;
        if (!escape && !close)
            return false;
        // The guarded pointer is null once the button is destroyed; the event is still consumed
        // then. Accepting a close event lets Qt go on to hide the window.
        if (m_cancel)
            m_cancel->click();
        event->accept();
        return true;
    }

private:
    QPointer<QAbstractButton> m_cancel;
};

}  // namespace

void cancelOnEscapeAndClose(QWidget* dialog, QAbstractButton* cancel)
{
    dialog->installEventFilter(new CancelFilter(dialog, cancel));
}

}  // namespace kestrin::window
