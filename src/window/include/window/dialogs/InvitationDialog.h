#pragma once
#include <session/GameRequests.h>

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kestrin::window {

/// The invitation dialog: shown by a load of a Mail game's first file, it asks the invited
/// player for a name and the inviting player's address. While it waits for an answer the game
/// model holds the invitation as pending. It decides nothing: it says what the player answered.
class InvitationDialog : public QDialog {
    Q_OBJECT
public:
    /// `mainWindow` is the board the dialog covers the right-hand column of.
    explicit InvitationDialog(QWidget* mainWindow);

    QLabel* introLabel() const { return m_label2; }
    QLabel* nameCaption() const { return m_label3; }
    QLineEdit* nameEdit() const { return m_txtP2Name; }
    QLabel* addressCaption() const { return m_label4; }
    QLineEdit* opponentAddressEdit() const { return m_txtOppMail; }
    QPushButton* okButton() const { return m_btnOK; }
    QPushButton* cancelButton() const { return m_btnCancel; }
    /// The dialog's own background picture (the Local dialog shows it too).
    const QPixmap& background() const;

signals:
    /// OK: the name and the address as typed.
    void answered(const session::InvitationAnswer& answer);
    /// Cancel.
    void declined();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_mainWindow;
    mutable QPixmap m_background;  // drawn when first needed: most runs never show it
    bool m_loaded = false;
    QLabel* m_label2;
    QLabel* m_label3;
    QLineEdit* m_txtP2Name;
    QLabel* m_label4;
    QLineEdit* m_txtOppMail;
    QPushButton* m_btnOK;
    QPushButton* m_btnCancel;
};

}  // namespace kestrin::window
