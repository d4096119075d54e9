#pragma once
#include <session/GameRequests.h>

#include <QPixmap>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace kestrin::game {
class GameModel;
}
namespace kestrin::settings {
class OptionsModel;
}

namespace kestrin::window {

/// The Mail new-game dialog: the local player's name, the opponent's address and a first
/// message, and whether the player has changed the message (only then does the first mail
/// carry it). It starts nothing: it says what the player chose.
class MailGameDialog : public QWidget {
    Q_OBJECT
public:
    /// `window` is the main window the dialog covers the right-hand column of; the name comes
    /// from the model and the Auto/Manual rule from the options.
    MailGameDialog(QWidget& window, const game::GameModel& model, const settings::OptionsModel& options);

    /// The first message holds at most this many characters.
    static constexpr int kMaxMessageLength = 1000;
    /// The text the message box gets at every activation.
    static QString defaultMessage();

    QLabel* nameCaption() const { return m_nameCaption; }
    QLineEdit* nameEdit() const { return m_nameEdit; }
    QLabel* addressCaption() const { return m_addressCaption; }
    QLineEdit* opponentAddressEdit() const { return m_opponentAddressEdit; }
    QPlainTextEdit* messageEdit() const { return m_messageEdit; }
    QPushButton* okButton() const { return m_okButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }

    /// The envelope, drawn when first needed: the window is seldom opened.
    const QPixmap& picture() const;

    /// Each time the dialog becomes the active window: place it, ask for the options pane,
    /// reset the message, apply the Auto/Manual rule to OK and the address box, fill in the name.
    void activate();
    /// With "Auto", OK is enabled exactly while the address box is not empty.
    void opponentAddressChanged();
    /// Marks the message as edited.
    void messageChanged();
    /// Whether the message has changed since the dialog gave it its own text.
    bool messageEdited() const { return m_messageEdited; }
    /// Closes the dialog with the name, the address and the message if the player changed it.
    void okClicked();
    /// Closes the dialog without a game.
    void cancelClicked();

    /// The dialog's own background picture (148 by 312): an airmail envelope.
    static QPixmap backgroundPicture();

signals:
    void gameRequested(const session::MailGameRequest& request);
    void cancelled();
    /// The options pane belongs beside this dialog, as the Options button shows it.
    void optionsPaneWanted();

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool sendingIsAuto() const;

    QWidget& m_window;
    const game::GameModel& m_model;
    const settings::OptionsModel& m_options;
    mutable QPixmap m_picture;
    QLabel* m_nameCaption;
    QLineEdit* m_nameEdit;
    QLabel* m_addressCaption;
    QLineEdit* m_opponentAddressEdit;
    QPlainTextEdit* m_messageEdit;
    QPushButton* m_okButton;
    QPushButton* m_cancelButton;
    bool m_messageEdited = false;
};

}  // namespace kestrin::window
