#pragma once
#include <QPixmap>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kestrin::window {

class GameWindow;

/// The Local new-game dialog: the two players' names. Hidden, not destroyed, when closed, so
/// the names stay for the next game.
class LocalGameDialog : public QWidget {
    Q_OBJECT
public:
    explicit LocalGameDialog(GameWindow& game);

    QLabel* player1Caption() const { return m_label1; }
    QLineEdit* player1Edit() const { return m_txtP1; }
    QLabel* player2Caption() const { return m_label2; }
    QLineEdit* player2Edit() const { return m_txtP2; }
    QPushButton* okButton() const { return m_btnOK; }
    QPushButton* cancelButton() const { return m_btnCancel; }

    /// The background picture (taken from the invitation dialog at every activation).
    const QPixmap& picture() const { return m_picture; }
    void setPicture(const QPixmap& picture);

    /// Each time the dialog becomes the active window: take the invitation dialog's picture
    /// and cover the main window's right-hand column.
    void activate();
    /// Starts the Local game with the two names.
    void okClicked();
    /// Gives the main window back; the old game, if any, plays on.
    void cancelClicked();

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    GameWindow& m_game;
    QPixmap m_picture;
    QLabel* m_label1;
    QLineEdit* m_txtP1;
    QLabel* m_label2;
    QLineEdit* m_txtP2;
    QPushButton* m_btnOK;
    QPushButton* m_btnCancel;
};

}  // namespace kestrin::window
