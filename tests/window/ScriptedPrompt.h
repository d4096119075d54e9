#pragma once
// Answers the window's message and input boxes from a script and keeps what was shown.

#include "window/dialogs/Prompt.h"

#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

namespace kestrin::window::testing {

class ScriptedPrompt final : public Prompt {
public:
    struct Shown {
        QString text;
        QString title;
        Buttons buttons;
    };

    std::vector<Shown> shown;      ///< every message box, in order
    std::deque<int> answers;       ///< answers for the next boxes; none left: OK or Cancel
    std::vector<QString> prompts;  ///< every input box's prompt
    std::deque<QString> inputs;    ///< what the next input boxes return
    /// Runs while a message box is open, as events that arrive meanwhile would.
    std::function<void()> whileOpen;

    int message(const QString& text, const QString& title, Buttons buttons, Icon) override
    {
        shown.push_back({text, title, buttons});
        if (whileOpen)
            whileOpen();
        if (answers.empty())
            return buttons == OkOnly ? Ok : Cancel;
        const int a = answers.front();
        answers.pop_front();
        return a;
    }

    QString input(const QString& prompt, const QString&, const QString&) override
    {
        prompts.push_back(prompt);
        if (inputs.empty())
            return {};
        QString s = inputs.front();
        inputs.pop_front();
        return s;
    }

    QStringList texts() const
    {
        QStringList out;
        for (const auto& s : shown)
            out << s.text;
        return out;
    }
};

}  // namespace kestrin::window::testing
