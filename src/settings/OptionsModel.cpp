/*
 * Changes the options and tells listeners about it. Every setter goes through one helper that
 * stores and signals only real changes, and the two choose methods translate a tick box into a
 * mode with more than two states.
 */
#include <settings/OptionsModel.h>

namespace kestrin::settings {
namespace {

// Stores before emitting, so a slot that reads the model sees the new value. A slot that sets the
// same value again ends at the comparison, without a further signal.
template <typename T, typename Signal>
void change(OptionsModel* model, T& field, const T& value, Signal signal)
{
    if (field == value)
        return;
    field = value;
    emit(model->*signal)(value);
}

}  // namespace

// Any number but 0 and 1 gives SinglePlayer, so 2 and 7 do alike.
GameStyle OptionsModel::styleFor(int number)
{
    return number == 0 ? GameStyle::Mail : number == 1 ? GameStyle::Local : GameStyle::SinglePlayer;
}

void OptionsModel::setGameStyle(GameStyle style) { change(this, m_gameStyle, style, &OptionsModel::gameStyleChanged); }
void OptionsModel::setSendMode(SendMode mode) { change(this, m_sendMode, mode, &OptionsModel::sendModeChanged); }
void OptionsModel::setHelpSwitch(HelpSwitch help) { change(this, m_help, help, &OptionsModel::helpSwitchChanged); }
void OptionsModel::setScan(bool on) { change(this, m_scan, on, &OptionsModel::scanChanged); }
void OptionsModel::setSleep(bool on) { change(this, m_sleep, on, &OptionsModel::sleepChanged); }
void OptionsModel::setAutoPopup(bool on) { change(this, m_autoPopup, on, &OptionsModel::autoPopupChanged); }

void OptionsModel::setOpponentAddress(const QString& address)
{
    change(this, m_opponentAddress, address, &OptionsModel::opponentAddressChanged);
}

void OptionsModel::setComputerLevel(ComputerLevel level)
{
    change(this, m_computerLevel, level, &OptionsModel::computerLevelChanged);
}

// Unticking clears the mode only if it is Auto; any other mode stays as chosen.
void OptionsModel::chooseAuto(bool on)
{
    if (on)
        setSendMode(SendMode::Auto);
    else if (m_sendMode == SendMode::Auto)
        setSendMode(SendMode::None);
}

// Same rule as chooseAuto: false turns On into None and leaves other states alone.
void OptionsModel::chooseHelpOn(bool on)
{
    if (on)
        setHelpSwitch(HelpSwitch::On);
    else if (m_help == HelpSwitch::On)
        setHelpSwitch(HelpSwitch::None);
}

}  // namespace kestrin::settings
