#include "window/app/AccessibleNames.h"

#include "window/app/GameWindow.h"
#include "window/app/MainControls.h"
#include "window/board/BoardAccessible.h"
#include "window/board/BoardView.h"
#include "window/help/ContextHelp.h"
#include "window/options/OptionsPane.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace kestrin::window {
namespace {

QString tr(const char* text) { return QCoreApplication::translate("AccessibleNames", text); }

// The context help's text describes its control for a screen reader, whether or not the help
// window is switched on.
void describeByHelpTexts(QWidget& window, const ContextHelp& help)
{
    const HelpTextTable texts = helpTextTable();
    for (QWidget* control : window.findChildren<QWidget*>()) {
        const int code = help.codeOf(control);
        if (code >= 0 && !texts[static_cast<size_t>(code)].isEmpty())
            control->setAccessibleDescription(texts[static_cast<size_t>(code)]);
    }
}

}  // namespace

void describeForScreenReaders(GameWindow& game)
{
    const MainControls& c = game.controls();
    makeBoardAccessible(*c.board);

    // Controls whose caption is missing or is not words.
    const std::pair<QWidget*, QString> names[] = {
        {c.filePath, tr("Game file")},
        {c.browseButton, tr("Browse for save file")},
        {c.opponentMessage, tr("Opponent's message")},
        {c.yourMessage, tr("Your message")},
        {c.startTimeImage, tr("Turn token")},
        {c.dragBar, tr("Drag bar")},
    };
    for (const auto& [control, name] : names)
        control->setAccessibleName(name);
    const ContextHelp& help = game.contextHelp();
    describeByHelpTexts(game, help);

    // The pane's controls are described as they are made.
    OptionsPane& pane = game.options();
    QObject::connect(&pane, &OptionsPane::controlsMade, &pane, [&pane, &help] {
        const OptionsControls& o = pane.controls();
        o.aboutButton->setAccessibleName(tr("About Kestrin'"));
        // The address box is named by its caption, which the pane shows above it.
        o.addressCaption->setBuddy(o.opponentAddressEdit);
        describeByHelpTexts(pane, help);
    });
}

}  // namespace kestrin::window
