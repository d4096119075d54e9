#include "window/app/KeyboardAccess.h"

#include "window/app/GameWindow.h"
#include "window/app/MainControls.h"
#include "window/board/BoardView.h"
#include "window/options/OptionsPane.h"

#include <QAction>
#include <QCheckBox>
#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace kestrin::window {
namespace {

// The desktop's keys for a standard command; where the desktop names none, the usual one.
QList<QKeySequence> standardKeys(QKeySequence::StandardKey key, const QKeySequence& usual)
{
    QList<QKeySequence> keys = QKeySequence::keyBindings(key);
    if (!keys.contains(usual))
        keys.append(usual);
    return keys;
}

// The pane's own keys: the window's commands, Escape to close it, and its reading order.
void setUpPaneKeyboard(GameWindow& game, OptionsPane& pane)
{
    const GameActions& a = game.controls().actions;
    for (QAction* act : {a.newGame, a.load, a.options, a.exit})
        pane.addAction(act);

    auto* closePane = new QAction(&pane);
    closePane->setObjectName(QStringLiteral("actClosePane"));
    closePane->setShortcut(QKeySequence(Qt::Key_Escape));
    closePane->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(closePane, &QAction::triggered, &pane, [&pane, &game, options = a.options] {
        if (!pane.isOpen() || !game.mayRun(options))
            return;
        pane.toggle();
        // The keys go back to the window the pane belongs to.
        game.activateWindow();
    });
    pane.addAction(closePane);

    // The pane from the top; a button on a frame's top line comes before the frame's controls.
    const OptionsControls& o = pane.controls();
    chainTabOrder({o.helpSwitchButtons[0], o.helpSwitchButtons[1], o.levelButton, o.gameStyleButtons[0],
                   o.gameStyleButtons[1], o.gameStyleButtons[2], o.mailAccountButton, o.sendModeButtons[0],
                   o.sendModeButtons[1], o.scanBox, o.sleepBox, o.autoPopUpBox, o.opponentAddressEdit});
}

}  // namespace

void chainTabOrder(std::initializer_list<QWidget*> widgets)
{
    QWidget* previous = nullptr;
    for (QWidget* w : widgets) {
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

void setUpKeyboard(GameWindow& game)
{
    const MainControls& c = game.controls();
    OptionsPane& pane = game.options();
    const GameActions& a = c.actions;
    a.newGame->setShortcuts(standardKeys(QKeySequence::New, QKeySequence(Qt::CTRL | Qt::Key_N)));
    a.load->setShortcuts(standardKeys(QKeySequence::Open, QKeySequence(Qt::CTRL | Qt::Key_O)));
    a.options->setShortcuts(standardKeys(QKeySequence::Preferences, QKeySequence(Qt::CTRL | Qt::Key_Comma)));
    a.exit->setShortcuts(standardKeys(QKeySequence::Quit, QKeySequence(Qt::CTRL | Qt::Key_Q)));
    // The pane is a window of its own: the shortcuts hold there too. Its controls and keys are
    // set up as it makes its controls.
    for (QAction* act : {a.newGame, a.load, a.options, a.exit}) {
        act->setShortcutContext(Qt::WindowShortcut);
        game.addAction(act);
    }
    QObject::connect(&pane, &OptionsPane::controlsMade, &pane, [&game, &pane] { setUpPaneKeyboard(game, pane); });

    // Reading order: the board, then the right-hand column from the top, then the messages.
    chainTabOrder({c.board, c.optionsButton, c.exitButton, c.filePath, c.browseButton, c.loadButton, c.newButton,
                   c.opponentMessage, c.yourMessage});
}

}  // namespace kestrin::window
