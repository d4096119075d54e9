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

// Enter on a focused button presses it; Enter that no control took (a text box lets it pass)
// presses OK. A text box of several lines keeps Enter for its new lines.
class AcceptFilter final : public QObject {
public:
    AcceptFilter(QWidget* dialog, QAbstractButton* ok) : QObject(dialog), m_dialog(dialog), m_ok(ok) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        if (auto* button = qobject_cast<QAbstractButton*>(watched)) {
            if (button->isEnabled())
                button->click();
            return true;
        }
        if (watched != m_dialog || !m_ok || !m_ok->isEnabled())
            return false;
        m_ok->click();
        return true;
    }

private:
    QWidget* m_dialog;
    QPointer<QAbstractButton> m_ok;
};

}  // namespace

void acceptOnEnter(QWidget* dialog, QAbstractButton* ok)
{
    auto* filter = new AcceptFilter(dialog, ok);
    dialog->installEventFilter(filter);
    for (auto* button : dialog->findChildren<QAbstractButton*>())
        button->installEventFilter(filter);
}

void cancelOnEscapeAndClose(QWidget* dialog, QAbstractButton* cancel)
{
    dialog->installEventFilter(new CancelFilter(dialog, cancel));
}

}  // namespace kestrin::window
