/*
 * Shows a help text for the control under the pointer. Each control is given a number through
 * giveCode(), one shared event filter turns pointer movement into that number, and show() looks up
 * its text and puts it in a balloon made on first need. m_lastCode remembers what was shown last,
 * so movement within one control changes nothing. The rules text takes its own way through
 * showRules(), and putAway() hides everything and forgets the last code.
 */
#include "window/help/ContextHelp.h"

#include "window/app/MainControls.h"
#include "window/app/GameWindow.h"
#include "window/help/HelpBalloon.h"
#include "window/options/OptionsPane.h"

#include <QCoreApplication>
#include <settings/OptionsModel.h>

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>

namespace kestrin::window {
namespace {

// Runs a control's pointer movement: a new code shows its text; the same code again shows
// nothing new, so the balloon is not refilled while the pointer stays on one item.
class PointerMoveHandler : public QObject {
public:
    // Being a child of the help object, the filter is deleted with it, so the reference it holds
    // does not outlive its target.
    explicit PointerMoveHandler(ContextHelp& help) : QObject(&help), m_help(help) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::MouseMove)
            return false;
        // The cast holds because giveCode() installs this filter, and it takes only widgets.
        auto* control = static_cast<QWidget*>(watched);
        // A disabled control receives no pointer movement.
        if (!control->isEnabled())
            return false;
        // With a button held the drag bar drags instead (WindowUtilities).
        if (static_cast<QMouseEvent*>(event)->buttons() != Qt::NoButton)
            return false;
        // A negative code means the control has none; the event then goes on as if there were no
        // filter.
        const int code = m_help.codeOf(control);
        if (code < 0)
            return false;
        if (m_help.lastCode() != code)
            m_help.show(static_cast<uint8_t>(code));
        // Handled here, so the frame around a button does not answer with its own code.
        return true;
    }

private:
    ContextHelp& m_help;
};

}  // namespace

// Builds the table of texts, indexed by the codes that installContextHelp() gives out: 10 to 15
// for the main window, 20 to 26 for sending mail and 30 to 33 for the game style. A number with no
// text assigned keeps its default entry. The strings are translated when this runs, so a
// translator has to be installed before.
HelpTextTable helpTextTable()
{
    HelpTextTable t;
    // A free function has no tr(), so the context is named by hand. It must stay the same in each
    // call, since translations are looked up under it.
    t[0] = QCoreApplication::translate("ContextHelp", "Turns this help message On or Off");
    t[kRulesHelpCode] = QCoreApplication::translate(
        "ContextHelp", "The rules: red and blue take turns to place a stone on an empty cell. The first player to "
                       "get 5 in a row, down, across or diagonally, wins; a full board is a tie. Click a cell to play, "
                       "'Options' to pick Mail, Local or Single Player, 'New' to start.");
    t[10] = QCoreApplication::translate("ContextHelp", "Set game options such as e-mail addresses, game style, etc.");
    t[11] = QCoreApplication::translate(
        "ContextHelp", "Enter the full path to where you wish to store the current game. Each time you make "
                       "your move it is saved to this file.");
    t[12] = QCoreApplication::translate("ContextHelp", "Press this button to exit Kestrin'.");
    t[13] = QCoreApplication::translate("ContextHelp", "Press this button to start a new game.");
    t[14] = QCoreApplication::translate(
        "ContextHelp", "Press this button to load the ongoing game when you receive the file back from your "
                       "opponent.");
    t[15] = QCoreApplication::translate("ContextHelp",
                                        "Press and hold this bar to move the Kestrin' board around on your desktop.");
    t[20] = QCoreApplication::translate("ContextHelp",
                                        "Set whether mailing to and from your opponent should be done automatically or "
                                        "manually.");
    t[21] = QCoreApplication::translate(
        "ContextHelp", "If you wish to have Kestrin' automatically send each move to your opponent via mail, "
                       "set the Mail option to 'Auto'.  To use this option your mail account must be set up: press "
                       "'Account...' on the Send frame of the options and enter your address, servers and user "
                       "name. For best performance log on to mail before you play Kestrin'.");
    t[22] = QCoreApplication::translate(
        "ContextHelp", "Select this option if you wish to manually mail the current game file to your "
                       "opponent. This should be done if you don't have your mail account set up or if the "
                       "Auto option doesn't work.");
    t[23] = QCoreApplication::translate(
        "ContextHelp", "If you have set mail to be handled automatically. Specify your opponents e-mail "
                       "address here.");
    t[24] = QCoreApplication::translate(
        "ContextHelp", "Kestrin' can automatically look for and load the current game when your opponent "
                       "returns it. When the next move arrives Kestrin' will read the incoming mail and load "
                       "the game automatically. (However for this to work your opponent either needs to be "
                       "playing with auto-mail turned on, or needs to specify the current games start time in "
                       "the subject field of her mail to you. The current start time can be seen by moving the "
                       "mouse over the token showing who's' turn it is).");
    t[25] = QCoreApplication::translate(
        "ContextHelp", "Between each of your moves Kestrin' will minimize and await the return mail from your "
                       "opponent.");
    t[26] = QCoreApplication::translate(
        "ContextHelp", "If this option is set Kestrin' will popup on screen when the next mail from your "
                       "opponent arrives. Otherwise the Kestrin icon in the System Tray will indicate that it "
                       "is your turn by an exclamation point appearing.");
    t[30] = QCoreApplication::translate("ContextHelp", "Set which game mode to play.");
    t[31] = QCoreApplication::translate(
        "ContextHelp", "The Mail game mode is used for when you and your opponent are playing via mail. Each "
                       "move is saved in the file specified in the textbox above the Load and New buttons. If "
                       "you are playing in this mode without auto-mail turned on, attach the file in a mail to "
                       "your opponent after you've done your move.");
    t[32] = QCoreApplication::translate(
        "ContextHelp", "The Local mode is used when both players are playing at the same computer. When "
                       "playing in this mode there is no need to load between each move, this is handled "
                       "automatically. However the path to the save file still needs to be valid as Kestrin' "
                       "saves each move so that you can stop playing in mid-game and continue later.");
    t[33] = QCoreApplication::translate(
        "ContextHelp", "Single Player mode is for playing against a computer opponent. As with the Local mode "
                       "there is no need to load between moves. Also, as with the local mode, the path to the "
                       "save file still needs to be valid as Kestrin' saves each move so that you can stop "
                       "playing in mid-game and continue later.");
    return t;
}

// Call this before the options pane makes its controls: their codes are given out only when
// controlsMade arrives, and a signal sent earlier would be missed.
void installContextHelp(GameWindow& game)
{
    ContextHelp& help = game.contextHelp();
    const MainControls& c = game.controls();
    const std::pair<QWidget*, int> codes[] = {
        {c.optionsButton, 10}, {c.filePath, 11},   {c.exitButton, 12},
        {c.newButton, 13},     {c.loadButton, 14}, {c.dragBar, 15},
    };
    for (const auto& [control, code] : codes)
        help.giveCode(control, code);
    // The pane's controls get theirs as they are made.
    OptionsPane& pane = game.options();
    QObject::connect(&pane, &OptionsPane::controlsMade, &help, [&pane, &help] {
        // Read inside the handler, not at installation, because the pointers are there only once
        // the pane has made its controls.
        const OptionsControls& o = pane.controls();
        // Controls that share a code share a text. The address caption and its box both have 23,
        // so going straight from one to the other leaves the balloon as it is.
        const std::pair<QWidget*, int> paneCodes[] = {
            {o.helpFrame, 0},
            {o.helpSwitchButtons[0], 0},
            {o.helpSwitchButtons[1], 0},
            {o.sendFrame, 20},
            {o.sendModeButtons[0], 21},
            {o.sendModeButtons[1], 22},
            {o.addressCaption, 23},
            {o.opponentAddressEdit, 23},
            {o.scanBox, 24},
            {o.sleepBox, 25},
            {o.autoPopUpBox, 26},
            {o.gameStyleFrame, 30},
            {o.gameStyleButtons[0], 31},
            {o.gameStyleButtons[1], 32},
            {o.gameStyleButtons[2], 33},
        };
        for (const auto& [control, code] : paneCodes)
            help.giveCode(control, code);
    });
}

// The window becomes the parent and deletes this object. The window, strip and options are held by
// reference and have to stay alive while the help is in use.
ContextHelp::ContextHelp(QWidget& window, QLabel& helpStrip, const settings::OptionsModel& options)
    : QObject(&window), m_window(window), m_helpStrip(helpStrip), m_options(options)
{
    // A change of the switch, whoever made it, puts the help away.
    connect(&options, &settings::OptionsModel::helpSwitchChanged, this, [this](settings::HelpSwitch help) {
        if (help != settings::HelpSwitch::None) {
            hideBalloon();
            m_helpStrip.hide();
        }
    });
}

ContextHelp::~ContextHelp() = default;

// Ties a control to a help text. A second call for the same control replaces its code, as the map
// keeps one value per key.
void ContextHelp::giveCode(QWidget* control, int code)
{
    // One filter serves all the controls: it finds out which one is meant from the object the
    // event was sent to.
    if (!m_pointerMoves)
        m_pointerMoves = new PointerMoveHandler(*this);
    m_codes.insert(control, code);
    // A control that goes takes its code with it.
    connect(control, &QObject::destroyed, this, [this, control] { m_codes.remove(control); });
    // Without tracking, Qt sends mouse moves only while a button is held, and the filter ignores
    // exactly those, so no help would appear.
    control->setMouseTracking(true);
    control->installEventFilter(m_pointerMoves);
}

// Gives -1 for a control without a code. Zero cannot mean that, since it is the code of the help
// switch itself.
int ContextHelp::codeOf(const QWidget* control) const { return m_codes.value(control, -1); }

// Makes the balloon on first use, which spares drawing its picture when no help is shown. The
// balloon takes the window as its parent and is deleted with it.
HelpBalloon& ContextHelp::balloon()
{
    if (!m_balloon)
        m_balloon = new HelpBalloon(m_window, m_helpStrip);
    return *m_balloon;
}

// Unlike balloon(), this makes nothing, so callers must expect null while no help has been shown.
HelpBalloon* ContextHelp::existingBalloon() const { return m_balloon; }

void ContextHelp::hideBalloon()
{
    if (m_balloon)
        m_balloon->hide();
}

void ContextHelp::show(uint8_t code)
{
    // Leaves before m_lastCode is set. A control pointed at while help is off therefore does not
    // count as explained, and can still show its text once help is on.
    if (!m_options.helpOn())
        return;
    HelpBalloon& help = balloon();
    // The parameter can hold values up to 255, so anything past the table gives an empty text
    // instead of a read beyond its end.
    help.setText(code < kHelpCodeCount ? m_texts[code] : QString());
    help.show();
    help.raise();
    m_lastCode = code;
}

void ContextHelp::showRules()
{
    // Asked for: shown whether pointing at controls explains them or not.
    HelpBalloon& help = balloon();
    help.textLabel()->setText(m_texts[kRulesHelpCode]);
    help.show();
    help.raise();
    // Recorded like any other code, so with help on the next control pointed at replaces the
    // rules. With help off, show() returns early and the rules stay up.
    m_lastCode = kRulesHelpCode;
}

void ContextHelp::putAway()
{
    hideBalloon();
    // The strip belongs to the main window. The balloon shows it in its own showEvent() but does
    // not hide it again, so it needs a call of its own.
    m_helpStrip.hide();
    // No control has this code, so the next movement shows a text again even over the control
    // explained last.
    m_lastCode = -1;
}

}  // namespace kestrin::window
