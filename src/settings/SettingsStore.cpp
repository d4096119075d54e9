/*
 * Carries the options between the settings store and OptionsModel, through one control that the
 * mail account and the handled challenges share. Stored values are read in one go and then applied
 * to the model; a first start gets defaults instead, chosen by whether a mail account is set up.
 * Closing the options pane and exiting write the model back through a common tail.
 */
#include <settings/SettingsStore.h>

#include <settings/OptionsModel.h>

#include <hivekeep/Control.h>
#include <hivekeep/Registry.h>

#include <QFileInfo>

#include <type_traits>
#include <variant>

namespace kestrin::settings {
namespace {

constexpr auto kUser = hivekeep::RootKeys::HKEY_CURRENT_USER;
constexpr auto kClasses = hivekeep::RootKeys::HKEY_CLASSES_ROOT;
static_assert(std::is_same_v<Stored, hivekeep::Variant>, "a stored value is the store's own value");

// "On" has two stored forms: kTrue for AutoMail and HelpText, 1 for Scan, Sleep and AutoPopup.
// readAll() decodes the first with toFlag and the second with toCheckState, so a value must keep
// to its own pair.
int32_t stored(bool on) { return on ? kTrue : 0; }
int32_t checkState(bool ticked) { return ticked ? 1 : 0; }

}  // namespace

// Both records hold a reference to *m_control, so it must be built before them and outlive them.
SettingsStore::SettingsStore()
    : m_control(std::make_unique<hivekeep::Control>()),
      m_mailAccount(std::make_unique<MailAccountStore>(*m_control)),
      m_handledChallenges(std::make_unique<HandledChallenges>(*m_control))
{}

SettingsStore::~SettingsStore() = default;

// The directory alone: a store file /a/b/user.dat gives /a/b.
QString SettingsStore::folder()
{
    return QFileInfo(QString::fromStdString(hivekeep::Registry::storeFile(kUser))).absolutePath();
}

Stored SettingsStore::read(const char* valueName) { return m_control->GetSetting(kUser, kKeyPath, valueName); }

void SettingsStore::putText(const char* valueName, const QString& text)
{
    m_control->SaveSetting(kUser, kKeyPath, valueName, text.toStdString(), hivekeep::REG_SZ);
}

void SettingsStore::putNumber(const char* valueName, int32_t number)
{
    m_control->SaveSetting(kUser, kKeyPath, valueName, number, hivekeep::REG_DWORD);
}

// The temporary UTF-8 copy lives until putNumber returns, so the pointer is good for that call and
// no longer.
void SettingsStore::writeNumber(const QString& valueName, int32_t number)
{
    putNumber(valueName.toUtf8().constData(), number);
}

StoredSettings SettingsStore::readAll()
{
    StoredSettings s;
    s.saveFilePath = toText(read(name::SaveFilePath));
    s.autoMail = toFlag(read(name::AutoMail));
    s.name = toText(read(name::Name));
    s.lastOpponentEMail = toText(read(name::LastOpponentEMail));
    s.helpText = toFlag(read(name::HelpText));
    s.scan = toCheckState(read(name::Scan));
    s.sleep = toCheckState(read(name::Sleep));
    s.autoPopup = toCheckState(read(name::AutoPopup));
    s.currentGame = toText(read(name::CurrentGame));
    s.gameStyle = toGameStyle(read(name::GameStyleRead));
    return s;
}

// One value of any kind ends the first start, even an empty text or a 0, so this must be asked
// before anything writes the options. ComputerLevel is not looked at: a stored level alone still
// leaves it a first start.
bool SettingsStore::firstStart()
{
    for (const char* value : {name::SaveFilePath, name::AutoMail, name::Name, name::LastOpponentEMail, name::HelpText,
                              name::Scan, name::Sleep, name::AutoPopup, name::CurrentGame, name::GameStyleRead})
        if (!std::holds_alternative<std::monostate>(read(value)))
            return false;
    return true;
}

bool SettingsStore::mailAccountSetUp() { return m_mailAccount->read().complete(); }

// The save file path and the player's name stay as stored; writeAtExit() writes those.
void SettingsStore::writePaneClose(const OptionsModel& o)
{
    putNumber(name::AutoMail, stored(o.autoMail()));
    writeOptionsAfterSending(o);
}

void SettingsStore::writeAtExit(const QString& saveFilePath, const QString& userName, const OptionsModel& o)
{
    putText(name::SaveFilePath, saveFilePath);
    putNumber(name::AutoMail, stored(o.autoMail()));
    putText(name::Name, userName);
    writeOptionsAfterSending(o);
}

void SettingsStore::writeOptionsAfterSending(const OptionsModel& o)
{
    putText(name::LastOpponentEMail, o.opponentAddress());
    putNumber(name::HelpText, stored(o.helpOn()));
    putNumber(name::Scan, checkState(o.scan()));
    putNumber(name::Sleep, checkState(o.sleep()));
    putNumber(name::AutoPopup, checkState(o.autoPopup()));
    putNumber(name::GameStyleWrite, static_cast<int32_t>(o.gameStyle()));
}

void SettingsStore::writeComputerLevel(ComputerLevel level)
{
    putNumber(name::ComputerLevel, static_cast<int32_t>(level));
}

// Nothing is returned when toComputerLevel accepts no number, so the caller can tell a missing
// level from a stored one.
std::optional<ComputerLevel> SettingsStore::readComputerLevel()
{
    if (const auto n = toComputerLevel(read(name::ComputerLevel)))
        return static_cast<ComputerLevel>(*n);
    return std::nullopt;
}

void SettingsStore::writeCurrentGame(const QString& startTime) { putText(name::CurrentGame, startTime); }

void SettingsStore::writeFileType(const std::string& programFile)
{
    // The empty value name used below addresses a key's default value. With `programFile` "/opt/k"
    // the command reads "/opt/k %1" and the icon "/opt/k,0".
    const std::pair<const char*, std::string> entries[] = {
        {".kgm", "Kestrin'"},
        {"Kestrin'", "Kestrin' Save Game"},
        {"Kestrin'\\Shell\\open\\command", programFile + " %1"},
        {"Kestrin'\\DefaultIcon", programFile + ",0"},
    };
    // Every start writes them; an entry that already reads so is left alone, as each write
    // waits for the disk.
    for (const auto& [key, value] : entries)
        if (m_control->GetSetting(kClasses, key, "") != Stored(value))
            m_control->SaveSetting(kClasses, key, "", value, hivekeep::REG_SZ);
}

// An empty optional leaves the model's own value standing. The style comes from the argument, not
// from s.gameStyle, and is set in every case.
void applyStartupReads(const StoredSettings& s, uint8_t gameStyle, OptionsModel& options)
{
    if (s.autoMail)
        options.chooseAuto(*s.autoMail);
    if (s.lastOpponentEMail)
        options.setOpponentAddress(*s.lastOpponentEMail);
    if (s.helpText)
        options.chooseHelpOn(*s.helpText);
    // A check state other than 1 switches the option off, which differs from an absent one.
    if (s.scan)
        options.setScan(*s.scan == 1);
    if (s.sleep)
        options.setSleep(*s.sleep == 1);
    if (s.autoPopup)
        options.setAutoPopup(*s.autoPopup == 1);
    options.setGameStyle(OptionsModel::styleFor(gameStyle));
}

// With an account set up, moves are mailed by themselves and the style is Mail; without one,
// sending is manual and the style Single Player. Sleep and AutoPopup are not touched here.
GameStyle applyFirstStartDefaults(bool mailAccountSetUp, OptionsModel& options)
{
    options.setSendMode(mailAccountSetUp ? SendMode::Auto : SendMode::Manual);
    options.setScan(true);
    options.setHelpSwitch(HelpSwitch::On);
    const GameStyle style = mailAccountSetUp ? GameStyle::Mail : GameStyle::SinglePlayer;
    options.setGameStyle(style);
    return style;
}

}  // namespace kestrin::settings
