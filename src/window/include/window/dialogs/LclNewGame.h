#pragma once
#include <QPixmap>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kestrin::window {

class TheGame;

/// The Local new-game dialog: the two players' names. Hidden, not destroyed, when closed, so
/// the names stay for the next game.
class LclNewGame : public QWidget {
    Q_OBJECT
public:
    explicit LclNewGame(TheGame& game);

    QLabel* Label1() const { return m_label1; }
    QLineEdit* Txt_P1() const { return m_txtP1; }
    QLabel* Label2() const { return m_label2; }
    QLineEdit* Txt_P2() const { return m_txtP2; }
    QPushButton* Btn_OK() const { return m_btnOK; }
    QPushButton* Btn_Cancel() const { return m_btnCancel; }

    /// The background picture (taken from the invitation dialog at every activation).
    const QPixmap& picture() const { return m_picture; }
    void setPicture(const QPixmap& picture);

    /// Each time the dialog becomes the active window: take the invitation dialog's picture
    /// and cover the main window's right-hand column.
    void Activate();
    /// Starts the Local game with the two names.
    void Btn_OK_Click();
    /// Gives the main window back; the old game, if any, plays on.
    void Btn_Cancel_Click();

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    TheGame& m_game;
    QPixmap m_picture;
    QLabel* m_label1;
    QLineEdit* m_txtP1;
    QLabel* m_label2;
    QLineEdit* m_txtP2;
    QPushButton* m_btnOK;
    QPushButton* m_btnCancel;
};

}  // namespace kestrin::window
