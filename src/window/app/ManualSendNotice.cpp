#include "window/app/ManualSendNotice.h"

#include "window/dialogs/Prompt.h"

#include <QCoreApplication>

namespace kestrin::window {

void ManualSendNotice::moveNotMailed(const QString& gameFile)
{
    if (m_told)
        return;
    m_told = true;
    // The words the game says to a second click after a move sent by hand.
    m_prompt.message(QCoreApplication::translate(
                         "MoveFlow", "You've already done your move. Send the file %1 to your opponent and wait for "
                                     "him/her to do his/her turn, place the return file from your opponent in the same "
                                     "place and press 'Load'.")
                         .arg(gameFile));
}

}  // namespace kestrin::window
