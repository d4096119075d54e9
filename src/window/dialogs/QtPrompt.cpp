/*
 * Asks the user through Qt message and input dialogs and returns the answer in the callers' own
 * terms. Both kinds block in exec(), which runs a nested event loop, so timers and other events
 * are still handled before the call returns. An empty title is replaced by the application's.
 */
#include "window/dialogs/QtPrompt.h"

#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>

namespace kestrin::window {

int QtPrompt::message(const QString& text, const QString& title, Buttons buttons, Icon icon)
{
    QMessageBox box(m_parent);
    box.setWindowTitle(title.isEmpty() ? applicationTitle() : title);
    // Texts carry names and paths from game files and mails: never read them as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    switch (icon) {
    case NoIcon:
        box.setIcon(QMessageBox::NoIcon);
        break;
    case Information:
        box.setIcon(QMessageBox::Information);
        break;
    case Exclamation:
        box.setIcon(QMessageBox::Warning);
        break;
    case Question:
        box.setIcon(QMessageBox::Question);
        break;
    case Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    }
    QMessageBox::StandardButtons set;
    switch (buttons) {
    case OkOnly:
        set = QMessageBox::Ok;
        break;
    case OkCancel:
        set = QMessageBox::Ok | QMessageBox::Cancel;
        break;
    case RetryCancel:
        set = QMessageBox::Retry | QMessageBox::Cancel;
        break;
    case YesNo:
        set = QMessageBox::Yes | QMessageBox::No;
        break;
    case YesNoCancel:
        set = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        break;
    }
    box.setStandardButtons(set);
    // Translates Qt's button back to the caller's result. A click on Cancel has no case of its own
    // and takes the default branch; OkOnly offers no Cancel, so that branch reports Ok for it.
    switch (box.exec()) {
    case QMessageBox::Ok:
        return Ok;
    case QMessageBox::Retry:
        return Retry;
    case QMessageBox::Yes:
        return Yes;
    case QMessageBox::No:
        return No;
    default:
        return buttons == OkOnly ? Ok : Cancel;  // Escape or the window's close button
    }
}

QString QtPrompt::input(const QString& prompt, const QString& title, const QString& defaultText)
{
    QInputDialog dialog(m_parent);
    dialog.setWindowTitle(title.isEmpty() ? applicationTitle() : title);
    dialog.setLabelText(prompt);
    dialog.setTextValue(defaultText);
    // Prompts are kept from being read as markup here too. This comes after setLabelText so that
    // the label holding the prompt exists.
    for (QLabel* label : dialog.findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
    // Cancelling returns an empty string, so isEmpty() does not tell it from an accepted empty
    // entry.
    return dialog.exec() == QDialog::Accepted ? dialog.textValue() : QString();
}

}  // namespace kestrin::window
