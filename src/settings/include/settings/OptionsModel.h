#pragma once
/// The options the player sets in the options pane: game style, how moves are sent, the
/// mailing options, the opponent's address and the help switch. The pane shows and edits
/// them; moves, loads, new games, start-up and exit read them here, never from the pane.

#include <cstdint>

#include <QObject>
#include <QString>

namespace kestrin::settings {

/// The game style as the settings and the game file hold it.
enum class GameStyle : uint8_t { Mail = 0, Local = 1, SinglePlayer = 2 };

/// How well the computer plays in Single Player, by the number the store keeps: Classic is the
/// game's own rule-based opponent and the level when nothing has been stored.
enum class ComputerLevel : uint8_t { Classic = 0, Sound = 1, Strongest = 2 };

/// The "Send" choice. Start-up may clear "Auto" and leave neither; the pane's opening picks one.
enum class SendMode : uint8_t { None, Auto, Manual };

/// The "Help Text" choice; as for sending, start-up may leave neither chosen.
enum class HelpSwitch : uint8_t { None, On, Off };

class OptionsModel : public QObject {
    Q_OBJECT
public:
    explicit OptionsModel(QObject* parent = nullptr) : QObject(parent) {}

    /// The style selected for a stored or loaded style number: 0 Mail, 1 Local, anything else
    /// Single Player.
    static GameStyle styleFor(int number);

    GameStyle gameStyle() const { return m_gameStyle; }
    bool isMailGame() const { return m_gameStyle == GameStyle::Mail; }
    SendMode sendMode() const { return m_sendMode; }
    /// Moves are mailed automatically ("Auto" chosen).
    bool autoMail() const { return m_sendMode == SendMode::Auto; }
    HelpSwitch helpSwitch() const { return m_help; }
    /// Context help shows ("On" chosen).
    bool helpOn() const { return m_help == HelpSwitch::On; }
    /// Scan the inbox for the opponent's reply.
    bool scan() const { return m_scan; }
    /// Wait in the tray between moves.
    bool sleep() const { return m_sleep; }
    /// Come to the front when the reply arrives.
    bool autoPopup() const { return m_autoPopup; }
    QString opponentAddress() const { return m_opponentAddress; }
    ComputerLevel computerLevel() const { return m_computerLevel; }

    void setGameStyle(GameStyle style);
    void setSendMode(SendMode mode);
    void setHelpSwitch(HelpSwitch help);
    void setScan(bool on);
    void setSleep(bool on);
    void setAutoPopup(bool on);
    void setOpponentAddress(const QString& address);
    void setComputerLevel(ComputerLevel level);

    /// As start-up sets a stored true/false: `on` chooses "Auto"; off takes "Auto" back, which
    /// leaves neither when "Manual" was not chosen either.
    void chooseAuto(bool on);
    /// The same for help "On".
    void chooseHelpOn(bool on);

signals:
    // Each is sent only when the value changes.
    void gameStyleChanged(kestrin::settings::GameStyle style);
    void sendModeChanged(kestrin::settings::SendMode mode);
    void helpSwitchChanged(kestrin::settings::HelpSwitch help);
    void scanChanged(bool on);
    void sleepChanged(bool on);
    void autoPopupChanged(bool on);
    void opponentAddressChanged(const QString& address);
    void computerLevelChanged(kestrin::settings::ComputerLevel level);

private:
    // As the pane was designed: help "On", nothing else chosen. Mail until the settings say
    // otherwise, so the style shown is always the style the program plays.
    GameStyle m_gameStyle = GameStyle::Mail;
    SendMode m_sendMode = SendMode::None;
    HelpSwitch m_help = HelpSwitch::On;
    bool m_scan = false;
    bool m_sleep = false;
    bool m_autoPopup = false;
    QString m_opponentAddress;
    ComputerLevel m_computerLevel = ComputerLevel::Classic;
};

}  // namespace kestrin::settings
