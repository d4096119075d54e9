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

}  // namespace

void describeForScreenReaders(GameWindow& game)
{
    const MainControls& c = game.controls();
    const OptionsControls& o = game.options().controls();
    makeBoardAccessible(*c.board);

    // Controls whose caption is missing or is not words.
    const std::pair<QWidget*, QString> names[] = {
        {c.filePath, tr("Game file")},
        {c.browseButton, tr("Browse for save file")},
        {c.opponentMessage, tr("Opponent's message")},
        {c.yourMessage, tr("Your message")},
        {c.startTimeImage, tr("Turn token")},
        {c.dragBar, tr("Drag bar")},
        {o.aboutButton, tr("About Kestrin'")},
    };
    for (const auto& [control, name] : names)
        control->setAccessibleName(name);
    // The address box is named by its caption, which the pane shows above it.
    o.addressCaption->setBuddy(o.opponentAddressEdit);

    // The context help's text describes its control for a screen reader, whether or not the
    // help window is switched on.
    const HelpTextTable texts = helpTextTable();
    for (QWidget* window : {static_cast<QWidget*>(&game), static_cast<QWidget*>(&game.options())})
        for (QWidget* control : window->findChildren<QWidget*>()) {
            const int code = game.flows().help->codeOf(control);
            if (code >= 0 && !texts[static_cast<size_t>(code)].isEmpty())
                control->setAccessibleDescription(texts[static_cast<size_t>(code)]);
        }
}

}  // namespace kestrin::window
