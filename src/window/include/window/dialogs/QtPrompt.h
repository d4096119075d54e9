#pragma once
#include "window/dialogs/Prompt.h"

class QWidget;

namespace kestrin::window {

/// The prompt of the running program: QMessageBox and QInputDialog, modal to the main window.
class QtPrompt final : public Prompt {
public:
    explicit QtPrompt(QWidget* parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget* parent) { m_parent = parent; }

    int message(const QString& text, const QString& title, Buttons buttons, Icon icon) override;
    QString input(const QString& prompt, const QString& title, const QString& defaultText) override;

private:
    QWidget* m_parent;
};

}  // namespace kestrin::window
