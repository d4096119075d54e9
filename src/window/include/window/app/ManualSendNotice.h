#pragma once
#include "window/dialogs/Prompt.h"
#include <QString>

namespace kestrin::window {

/// A Mail game's move that is saved but not mailed ("Auto" off) is never left unsaid: the first
/// such move of a run tells the player to send the game file by hand.
class ManualSendNotice {
public:
    explicit ManualSendNotice(Prompt& prompt) : m_prompt(prompt) {}

    /// The move has been saved to `gameFile` and not mailed.
    void moveNotMailed(const QString& gameFile);
    /// Whether the player has been told in this run.
    bool told() const { return m_told; }

private:
    Prompt& m_prompt;
    bool m_told = false;
};

}  // namespace kestrin::window
