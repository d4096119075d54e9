#pragma once
/// Context help: the help texts by code, the balloon that shows them, and the codes of the
/// controls of the main window and the options pane that show them when the pointer moves over
/// them.

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <array>
#include <cstdint>

class QLabel;
class QWidget;

namespace kestrin::settings {
class OptionsModel;
}

namespace kestrin::window {

class HelpBalloon;
class GameWindow;

/// Number of help codes (0..100); codes without a text show an empty balloon.
inline constexpr int kHelpCodeCount = 101;
using HelpTextTable = std::array<QString, kHelpCodeCount>;
/// The code of the game's rules, which F1 shows.
inline constexpr uint8_t kRulesHelpCode = 1;

/// The texts start-up gives the context help.
HelpTextTable helpTextTable();

/// The help balloon below the main window and what it shows.
class ContextHelp : public QObject {
    Q_OBJECT
public:
    /// The balloon hangs below `window`; `helpStrip` shows at the window's bottom edge with it.
    ContextHelp(QWidget& window, QLabel& helpStrip, const settings::OptionsModel& options);
    ~ContextHelp() override;

    /// Shows the help text of `code` below the window while help is "On".
    void show(uint8_t code);
    /// Shows the game's rules below the window, whether help is "On" or not.
    void showRules();
    /// The pointer has come to another cell of the board: the balloon and the strip go, and the
    /// next control pointed at shows its text again.
    void putAway();
    /// Hides the balloon, if there is one.
    void hideBalloon();
    /// Gives `control` its help code: moving the pointer over it shows the code's text.
    void giveCode(QWidget* control, int code);
    /// The help code `control` carries, or -1 for none.
    int codeOf(const QWidget* control) const;
    /// The help code last shown, or -1.
    int lastCode() const { return m_lastCode; }

    /// Help texts by help code (0..100), given by start-up.
    const HelpTextTable& texts() const { return m_texts; }
    void setTexts(const HelpTextTable& texts) { m_texts = texts; }

    /// The balloon, made the first time it is needed (start-up makes it).
    HelpBalloon& balloon();
    /// The balloon; null until there is one.
    HelpBalloon* existingBalloon() const;

private:
    QWidget& m_window;
    QLabel& m_helpStrip;
    const settings::OptionsModel& m_options;
    HelpTextTable m_texts;
    int m_lastCode = -1;
    QPointer<HelpBalloon> m_balloon;
    QHash<const QWidget*, int> m_codes;
    QObject* m_pointerMoves = nullptr;
};

/// Gives every control with a help code its pointer-movement handler. Called once, when the
/// windows are built.
void installContextHelp(GameWindow& game);

}  // namespace kestrin::window
