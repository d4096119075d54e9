#pragma once
/// The only place where the program ends itself: the Exit command, a close of the window and
/// the desktop's log-out all come here.

#include "session/Prompt.h"
#include "session/TrayState.h"

#include <QCoreApplication>

namespace kestrin::session {

class GameSession;

/// Confirms, writes the settings, signs off mail and tells the session that the program may
/// end, or returns because the player stays.
class ExitStep {
    Q_DECLARE_TR_FUNCTIONS(ExitStep)

public:
    enum class Result {
        Ended,      ///< the program ends (or had ended already): at once, or once mail is signed off
        Cancelled,  ///< the player stays
        HeldBack,   ///< Exit may not run now (a move is being mailed); nobody was asked
    };
    /// `tray` shows the sign-off; the session's mail service is signed off if it is signed on,
    /// and the program ends only once the sign-off has been answered.
    ExitStep(GameSession& session, TrayView& tray);

    /// The player asks to leave (Exit, or a close of the window): the questions go to `prompt`.
    Result request(Prompt& prompt);
    /// The desktop session ends. With `mayAsk` the player is asked as for Exit and the result is
    /// true when the player declined (the log-out is to be cancelled); without it, or while Exit
    /// is held back, nobody is asked: every question gets the answer that ends the program and
    /// keeps a waiting game for the next start.
    bool logOut(Prompt& prompt, bool mayAsk);

private:
    Result decide(Prompt& prompt);
    /// Signs mail off if it is (or may be about to be) signed on, then ends the program.
    void signOffAndEnd();

    GameSession& m_session;
    TrayView& m_tray;
};

}  // namespace kestrin::session
