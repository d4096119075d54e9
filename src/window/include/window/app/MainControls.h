#pragma once
/// The controls of the main window. Each keeps the objectName it was designed with (given in
/// quotes below), which tests and accessibility find it by.

#include <session/Commands.h>

#include <optional>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kestrin::window {

class BoardView;

/// What the player can ask of the window, each one action whatever control or key asks it:
/// its button is bound to it, and its Enabled flag is the action's. Wired in one place, where
/// the window is built; New, Load and Exit are enabled while the session allows their command.
struct GameActions {
    QAction* newGame = nullptr;  ///< "Btn_New"
    QAction* load = nullptr;     ///< "Btn_LoadGame"
    QAction* options = nullptr;  ///< "Btn_Options": opens or closes the options pane
    QAction* exit = nullptr;     ///< "Btn_Exit"
    QAction* browse = nullptr;   ///< "btnBrowse": names the game file
    QAction* rules = nullptr;    ///< F1: the game's rules in the help window "HelpForm"

    /// The session's command an action runs; none for those the game never holds back.
    std::optional<session::Command> commandOf(const QAction* action) const
    {
        if (action == newGame)
            return session::Command::NewGame;
        if (action == load)
            return session::Command::Load;
        if (action == exit)
            return session::Command::Exit;
        return std::nullopt;
    }
};

struct MainControls {
    /// "Board": cells, stones, the hover ring, the win line and the turn token.
    BoardView* board = nullptr;
    /// "Image1": lies over the turn token; its tip is the start time that names the game.
    QLabel* startTimeImage = nullptr;
    /// "Lbl_Turn": "Turn# n".
    QLabel* turnLabel = nullptr;
    /// "Lbl_Player": whose turn it is.
    QLabel* playerLabel = nullptr;
    /// "Label1": the rule while a game runs, the result at its end.
    QLabel* statusLabel = nullptr;
    /// "Label2": the platform and author line under the title.
    QLabel* creditLabel = nullptr;
    /// "lbl_Ver": the program's version.
    QLabel* versionLabel = nullptr;
    /// "lblSleep": the link that sends a waiting game to sleep.
    QLabel* sleepLabel = nullptr;
    /// "Txt_Opp": the opponent's message, read only.
    QLineEdit* opponentMessage = nullptr;
    /// "Txt_You": the message that goes with the next move.
    QLineEdit* yourMessage = nullptr;
    /// "Txt_FilePath": the game file.
    QLineEdit* filePath = nullptr;
    /// "Btn_Exit", "Btn_New", "Btn_LoadGame", "Btn_Options", "btnBrowse".
    QPushButton* exitButton = nullptr;
    QPushButton* newButton = nullptr;
    QPushButton* loadButton = nullptr;
    QPushButton* optionsButton = nullptr;
    QPushButton* browseButton = nullptr;
    /// "pctMove": the drag bar.
    QLabel* dragBar = nullptr;
    /// "Pic_Hlp": the strip under the window while the help balloon shows.
    QLabel* helpStrip = nullptr;
    /// "Pic_Opt": the options pane's background beside the window while the pane is open.
    QLabel* optionsStrip = nullptr;
    GameActions actions;
};

}  // namespace kestrin::window
