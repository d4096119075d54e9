#pragma once
/// What the tray icon says about the game, and the little the game asks of whatever shows it.

namespace kestrin::session {

/// What the tray icon says about the program, each one a tip text and a picture.
enum class TrayState {
    Plain,          ///< "Kestrin'" with the program's icon
    Loading,        ///< a game file is being read
    Thinking,       ///< the computer chooses its move
    GameOver,       ///< the game has been won
    Sending,        ///< a move is being mailed
    SigningOn,      ///< signing on to mail for the reply scan
    SigningOff,     ///< signing off mail as the program ends
    Waiting,        ///< the clock, animated, while the reply is awaited on screen
    Sleeping,       ///< the letters Z, animated, while the reply is awaited in the tray
    Scanning,       ///< the lens at a frame of its own
    YourTurn,       ///< the reply waits for a click
    YourTurnTaken,  ///< "Kestrin'" with the your-turn picture, as the click loads the reply
    Huh,            ///< the sleep was disturbed
};

/// The tray icon as the wait for the reply drives it.
class TrayView {
public:
    virtual ~TrayView() = default;
    /// `frame` is the lens picture (0..4) of the Scanning state. Waiting and Sleeping start
    /// their animation and stop the other one; YourTurn stops both.
    virtual void show(TrayState state, int frame = 0) = 0;
    /// Shows the picture and tip written last again.
    virtual void refresh() = 0;
    virtual void stopAnimations() = 0;
    virtual void stopSleepAnimation() = 0;
    /// The next picture of the scanning lens (0..4).
    virtual int nextScanFrame(int current) = 0;
    /// The tray sleep flag: set while the window sleeps in the tray.
    virtual void setTrayFlag(bool asleep) = 0;
};

}  // namespace kestrin::session
