#pragma once
/// Every message box and input box of the program goes through this one interface, so that
/// tests can answer them. Answers keep the classic numbers.

#include <QString>

namespace kestrin::session {

class Prompt {
public:
    /// Answers of a message box.
    enum Answer : int { Ok = 1, Cancel = 2, Retry = 4, Yes = 6, No = 7 };
    /// Button sets of a message box.
    enum Buttons { OkOnly, OkCancel, RetryCancel, YesNo, YesNoCancel };
    enum Icon { NoIcon, Information, Exclamation, Question, Critical };

    /// The title of every box that names none of its own.
    static QString applicationTitle() { return QStringLiteral("Kestrin' By Ambrel"); }

    virtual ~Prompt() = default;
    /// Shows a message box and returns the button pressed (an Answer). An empty title means
    /// the application title.
    virtual int message(const QString& text, const QString& title = {}, Buttons buttons = OkOnly,
                        Icon icon = NoIcon) = 0;
    /// Shows an input box; returns what was entered, or the empty text when it was cancelled.
    virtual QString input(const QString& prompt, const QString& title = {}, const QString& defaultText = {}) = 0;
};

}  // namespace kestrin::session
