#pragma once
#include <session/GameRequests.h>

#include <QPixmap>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kestrin::window {

/// The Local new-game dialog: the two players' names. Hidden, not destroyed, when closed, so
/// the names stay for the next game. It starts nothing: it says what the player chose.
class LocalGameDialog : public QWidget {
    Q_OBJECT
public:
    /// `window` is the main window the dialog covers the right-hand column of; `background`
    /// gives the picture it shares with the invitation.
    LocalGameDialog(QWidget& window, std::function<QPixmap()> background);

    QLabel* player1Caption() const { return m_player1Caption; }
    QLineEdit* player1Edit() const { return m_player1Edit; }
    QLabel* player2Caption() const { return m_player2Caption; }
    QLineEdit* player2Edit() const { return m_player2Edit; }
    QPushButton* okButton() const { return m_okButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }

    /// The background picture (taken from the invitation dialog at every activation).
    const QPixmap& picture() const { return m_picture; }
    void setPicture(const QPixmap& picture);

    /// Each time the dialog becomes the active window: take the invitation dialog's picture
    /// and cover the main window's right-hand column.
    void activate();
    /// Closes the dialog with the two names.
    void okClicked();
    /// Closes the dialog without a game.
    void cancelClicked();

signals:
    void gameRequested(const session::LocalGameRequest& request);
    void cancelled();

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget& m_window;
    std::function<QPixmap()> m_background;
    QPixmap m_picture;
    QLabel* m_player1Caption;
    QLineEdit* m_player1Edit;
    QLabel* m_player2Caption;
    QLineEdit* m_player2Edit;
    QPushButton* m_okButton;
    QPushButton* m_cancelButton;
};

}  // namespace kestrin::window
