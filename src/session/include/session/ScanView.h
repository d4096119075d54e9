#pragma once
/// What the reply scan needs the main window to do, so that the scan's flow reads as its steps
/// and tests can watch it through the real window.

#include <QString>

namespace kestrin::session {

class ScanView {
public:
    virtual ~ScanView() = default;

    /// Closes the options pane if it is open (storing what it holds).
    virtual void closeOptionsPane() = 0;
    virtual void hideHelp() = 0;
    /// Whether the game has been won (a draw is told by the stone count).
    virtual bool gameOver() const = 0;
    /// Stones counted at the last save.
    virtual int stoneCount() const = 0;
    virtual void showWindow() = 0;
    /// Sends the window to sleep: hidden in the tray, or minimised where there is no tray.
    virtual void hideWindow() = 0;
    virtual void focusWindow() = 0;
    /// Keeps the window where it is when it is shown again.
    virtual void keepWindowPlaced() = 0;
    /// The game file: what is on the board, and where a reply goes.
    virtual QString savePath() const = 0;
    virtual QString opponentName() const = 0;
    virtual QString opponentAddress() const = 0;
    virtual QString gameStartTime() const = 0;
    /// Whether a mailed move waits for the reply: the game model answers it for everyone.
    virtual void setAwaitingReply(bool awaiting) = 0;
    /// Tells a player who is away that the reply has come.
    virtual void notifyYourTurn() = 0;
    virtual void minimiseWindow() = 0;
};

}  // namespace kestrin::session
