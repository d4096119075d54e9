/*
 * Asks the player through modal Qt dialogs and turns the result into the Prompt interface's own
 * answers. Both methods block until the dialog closes, and an empty title falls back to the
 * application's.
 */
#include "window/QtPrompt.h"

#include <QInputDialog>
#include <QMessageBox>

namespace kestrin::window {

int QtPrompt::message(const QString& text, const QString& title, Buttons buttons, Icon icon)
{
    QMessageBox box(m_parent);
    box.setWindowTitle(title.isEmpty() ? applicationTitle() : title);
    box.setText(text);
    switch (icon) {
    case NoIcon: box.setIcon(QMessageBox::NoIcon); break;
    case Information: box.setIcon(QMessageBox::Information); break;
    case Exclamation: box.setIcon(QMessageBox::Warning); break;
    case Question: box.setIcon(QMessageBox::Question); break;
    case Critical: box.setIcon(QMessageBox::Critical); break;
    }
    QMessageBox::StandardButtons set;
    switch (buttons) {
    case OkOnly: set = QMessageBox::Ok; break;
    case OkCancel: set = QMessageBox::Ok | QMessageBox::Cancel; break;
    case RetryCancel: set = QMessageBox::Retry | QMessageBox::Cancel; break;
    case YesNo: set = QMessageBox::Yes | QMessageBox::No; break;
    case YesNoCancel: set = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
    }
    box.setStandardButtons(set);
    switch (box.exec()) {
    case QMessageBox::Ok: return Ok;
    case QMessageBox::Retry: return Retry;
    case QMessageBox::Yes: return Yes;
    case QMessageBox::No: return No;
    // The Cancel button lands here too. With OkOnly, closing the box counts as Ok, so the caller
    // gets the one answer it offered.
    default: return buttons == OkOnly ? Ok : Cancel;   // Escape or the window's close button
    }
}

QString QtPrompt::input(const QString& prompt, const QString& title, const QString& defaultText)
{
    bool ok = false;
    const QString text =
        QInputDialog::getText(m_parent, title.isEmpty() ? applicationTitle() : title, prompt,
                              QLineEdit::Normal, defaultText, &ok);
    // Cancelling gives a null QString, which isEmpty() cannot tell from an empty text confirmed
    // with OK.
    return ok ? text : QString();
}

}  // namespace kestrin::window
