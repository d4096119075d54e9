#pragma once
#include <QPixmap>
#include <QWidget>
#include <array>
#include <cstdint>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTimer;
class QToolButton;

#include "game/AboutAnimation.h"

namespace kestrin::settings {
class OptionsModel;
}
namespace kestrin::session {
class GameSession;
}

namespace kestrin::window {

/// The pane's controls; each keeps the control's name as its object name.
struct OptionsControls {
    std::array<QRadioButton*, 2> sendModeButtons{};    ///< "OptSet1": Auto, Manual
    std::array<QRadioButton*, 2> helpSwitchButtons{};  ///< "OptSet2": On, Off
    std::array<QRadioButton*, 3> gameStyleButtons{};   ///< "OptSet4": Mail, Local, Single Player
    QCheckBox* scanBox = nullptr;
    QCheckBox* sleepBox = nullptr;
    QCheckBox* autoPopUpBox = nullptr;
    QLabel* addressCaption = nullptr;
    QLineEdit* opponentAddressEdit = nullptr;
    QGroupBox* helpFrame = nullptr;
    QGroupBox* gameStyleFrame = nullptr;
    QGroupBox* sendFrame = nullptr;
    QGroupBox* mailingFrame = nullptr;
    QLabel* aboutButton = nullptr;
    /// The computer's level in Single Player: a flat button on the Game Style frame's top line
    /// that shows the level and opens a menu of the three (Classic, Sound, Strongest).
    QToolButton* levelButton = nullptr;
    /// Opens the "Mail account" dialog (the account the mail service signs on to).
    QToolButton* mailAccountButton = nullptr;
};

/// The options pane: a borderless window that opens beside the main window's right edge. It
/// shows and edits the program's options model (which the moves and loads read).
class OptionsPane : public QWidget {
    Q_OBJECT
public:
    /// The pane opens beside `mainWindow` and shows `optionsStrip` of it while open; it edits
    /// the session's options and hands the game style to its model when it closes.
    OptionsPane(QWidget& mainWindow, session::GameSession& session, QLabel& optionsStrip);
    ~OptionsPane() override;

    /// The controls, made when first asked for (by the pane's first showing, or by a part of
    /// the program that works on them): most starts never open the pane.
    const OptionsControls& controls();
    /// Whether the controls have been made; asking this does not make them.
    bool hasControls() const { return m_controlsMade; }

    /// Whether the pane is open.
    bool isOpen() const { return m_open; }

    /// The Options button's click: opens the pane when it is closed, closes it when open.
    void toggle();

    /// Sleep and Auto Pop-up can be changed only while Scan is ticked (also start-up's rule).
    void scanChange();

    /// The about button's frames, 0 to 6; the animation runs forwards and back through them.
    const QPixmap& aboutFrame(int i) const;
    /// The about button animates from the pane's first opening on, closed or not, until the
    /// program ends.
    bool aboutAnimating() const { return m_aboutAnimating; }
    void stopAboutAnimation();

signals:
    /// A button of a group became selected (by the user or by a change of the model); the
    /// index in its group.
    void sendModeClicked(int index);
    void helpSwitchClicked(int index);
    void gameStyleClicked(int index);
    void scanClicked();
    /// The player asked for the mail account dialog.
    void mailAccountRequested();
    /// The controls have just been made: the parts of the program that wire them do so now.
    void controlsMade();

public:
    /// Shown, it makes its controls first.
    void setVisible(bool visible) override;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void makeControls();
    void bindToModel();
    /// Ticks every button and box as the model holds it, without running a click.
    void showModel();
    void place();
    void openAction();
    void closeAction();
    void gameStyleChange();
    void sendModeChange(int index);
    void startAboutAnimation();
    /// One tick of "timAbout": the button shows the next frame.
    void aboutTick();

    static constexpr int kAboutInterval = 100;

    QWidget& m_mainWindow;
    session::GameSession& m_session;
    QLabel& m_optionsStrip;
    settings::OptionsModel& m_model;
    OptionsControls m_controls;
    // Drawn when first needed: they take a font of their own, which cost every start several
    // milliseconds while the pane was still closed.
    mutable std::array<QPixmap, 7> m_aboutFrames;
    QTimer* m_aboutTimer;
    game::AboutAnimation m_aboutAnimation;
    bool m_aboutAnimating = false;
    bool m_open = false;
    bool m_shownBefore = false;
    bool m_controlsMade = false;
};

}  // namespace kestrin::window
