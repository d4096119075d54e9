#pragma once
/// What the player may ask of the game right now, kept with the game and not in the window's
/// Enabled flags: the window shows it, and every request that comes in another way (a close,
/// a log-out, a second start) asks it here.

#include <initializer_list>

namespace kestrin::session {

/// The window's commands that the game may hold back for a while.
enum class Command {
    NewGame,  ///< "Btn_New"
    Load,     ///< "Btn_LoadGame"
    Exit,     ///< "Btn_Exit", and what a close request or a log-out asks of it
    Sleep,    ///< the "Sleep" label and its S key: sends the game that waits on screen to sleep
};

/// Which commands may run now. A new window allows everything but Sleep, which only a wait for
/// the reply offers.
class Commands {
public:
    constexpr bool allows(Command command) const { return (m_allowed & bit(command)) != 0; }
    /// The same, with `commands` allowed or held back.
    constexpr Commands with(std::initializer_list<Command> commands, bool allowed) const
    {
        Commands changed = *this;
        for (Command command : commands)
            changed.m_allowed = allowed ? changed.m_allowed | bit(command) : changed.m_allowed & ~bit(command);
        return changed;
    }

    friend constexpr bool operator==(Commands, Commands) = default;

private:
    static constexpr unsigned bit(Command command) { return 1u << static_cast<unsigned>(command); }

    unsigned m_allowed = bit(Command::NewGame) | bit(Command::Load) | bit(Command::Exit);
};

}  // namespace kestrin::session
