#include "window/help/ContextHelp.h"

#include "window/help/HelpForm.h"
#include "window/app/TheGame.h"
#include "window/options/TheOptions.h"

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

constexpr const char* kHelpCodeProperty = "HelpCode";

// Runs a control's pointer movement: a new code shows its text; the same code again shows
// nothing new, so the balloon is not refilled while the pointer stays on one item.
class PointerMoveHandler : public QObject {
public:
    PointerMoveHandler(TheGame& game) : QObject(&game), m_game(game) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::MouseMove)
            return false;
        auto* control = static_cast<QWidget*>(watched);
        // A disabled control receives no pointer movement.
        if (!control->isEnabled())
            return false;
        // With a button held the drag bar drags instead (WindowUtilities).
        if (static_cast<QMouseEvent*>(event)->buttons() != Qt::NoButton)
            return false;
        const int code = helpCodeOf(control);
        if (code < 0)
            return false;
        if (m_game.LastHelpCode() != QString::number(code))
            m_game.ShowContextHelp(static_cast<uint8_t>(code));
        // Handled here, so the frame around a button does not answer with its own code.
        return true;
    }

private:
    TheGame& m_game;
};

void giveCode(QWidget* control, int code, QObject* handler)
{
    control->setProperty(kHelpCodeProperty, code);
    control->setMouseTracking(true);
    control->installEventFilter(handler);
}

}  // namespace

HelpTextTable helpTextTable()
{
    HelpTextTable t;
    t[0] = QStringLiteral("Turns this help message On or Off");
    t[10] = QStringLiteral("Set game options such as e-mail addresses, game style, etc.");
    t[11] = QStringLiteral("Enter the full path to where you wish to store the current game. Each time you make "
                           "your move it is saved to this file.");
    t[12] = QStringLiteral("Press this button to exit Kestrin'.");
    t[13] = QStringLiteral("Press this button to start a new game.");
    t[14] = QStringLiteral("Press this button to load the ongoing game when you receive the file back from your "
                           "opponent.");
    t[15] = QStringLiteral("Press and hold this bar to move the Kestrin' board around on your desktop.");
    t[20] = QStringLiteral("Set whether mailing to and from your opponent should be done automatically or "
                           "manually.");
    t[21] = QStringLiteral("If you wish to have Kestrin' automatically send each move to your opponent via mail, "
                           "set the Mail option to 'Auto'.  To use this option your mail account must be set up: press "
                           "'Account...' on the Send frame of the options and enter your address, servers and user "
                           "name. For best performance log on to mail before you play Kestrin'.");
    t[22] = QStringLiteral("Select this option if you wish to manually mail the current game file to your "
                           "opponent. This should be done if you don't have your mail account set up or if the "
                           "Auto option doesn't work.");
    t[23] = QStringLiteral("If you have set mail to be handled automatically. Specify your opponents e-mail "
                           "address here.");
    t[24] = QStringLiteral("Kestrin' can automatically look for and load the current game when your opponent "
                           "returns it. When the next move arrives Kestrin' will read the incoming mail and load "
                           "the game automatically. (However for this to work your opponent either needs to be "
                           "playing with auto-mail turned on, or needs to specify the current games start time in "
                           "the subject field of her mail to you. The current start time can be seen by moving the "
                           "mouse over the token showing who's' turn it is).");
    t[25] = QStringLiteral("Between each of your moves Kestrin' will minimize and await the return mail from your "
                           "opponent.");
    t[26] = QStringLiteral("If this option is set Kestrin' will popup on screen when the next mail from your "
                           "opponent arrives. Otherwise the Kestrin icon in the System Tray will indicate that it "
                           "is your turn by an exclamation point appearing.");
    t[30] = QStringLiteral("Set which game mode to play.");
    t[31] = QStringLiteral("The Mail game mode is used for when you and your opponent are playing via mail. Each "
                           "move is saved in the file specified in the textbox above the Load and New buttons. If "
                           "you are playing in this mode without auto-mail turned on, attach the file in a mail to "
                           "your opponent after you've done your move.");
    t[32] = QStringLiteral("The Local mode is used when both players are playing at the same computer. When "
                           "playing in this mode there is no need to load between each move, this is handled "
                           "automatically. However the path to the save file still needs to be valid as Kestrin' "
                           "saves each move so that you can stop playing in mid-game and continue later.");
    t[33] = QStringLiteral("Single Player mode is for playing against a computer opponent. As with the Local mode "
                           "there is no need to load between moves. Also, as with the local mode, the path to the "
                           "save file still needs to be valid as Kestrin' saves each move so that you can stop "
                           "playing in mid-game and continue later.");
    return t;
}

int helpCodeOf(const QWidget* control)
{
    const QVariant code = control->property(kHelpCodeProperty);
    return code.isValid() ? code.toInt() : -1;
}

void installContextHelp(TheGame& game)
{
    auto* handler = new PointerMoveHandler(game);
    TheOptions& pane = game.options();
    const std::pair<QWidget*, int> codes[] = {
        {pane.helpFrame(), 0},       {pane.helpSwitchButton(0), 0},        {pane.helpSwitchButton(1), 0},
        {game.Btn_Options(), 10}, {game.Txt_FilePath(), 11},   {game.Btn_Exit(), 12},
        {game.Btn_New(), 13},     {game.Btn_LoadGame(), 14},   {game.pctMove(), 15},
        {pane.sendFrame(), 20},      {pane.sendModeButton(0), 21},       {pane.sendModeButton(1), 22},
        {pane.addressCaption(), 23},      {pane.opponentAddressEdit(), 23},      {pane.scanBox(), 24},
        {pane.sleepBox(), 25},     {pane.autoPopUpBox(), 26},       {pane.gameStyleFrame(), 30},
        {pane.gameStyleButton(0), 31},    {pane.gameStyleButton(1), 32},       {pane.gameStyleButton(2), 33},
    };
    for (const auto& [control, code] : codes)
        giveCode(control, code, handler);
}

void TheGame::ShowContextHelp(uint8_t code)
{
    if (!m_optionsModel.helpOn())
        return;
    HelpForm& help = window::helpForm(*this);
    help.textLabel()->setText(code < kHelpCodeCount ? HelpTexts[code] : QString());
    help.show();
    help.raise();
    setLastHelpCode(QString::number(code));
}

}  // namespace kestrin::window
