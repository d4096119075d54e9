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

    QLabel* introLabel() const { return m_introLabel; }
    QLabel* nameCaption() const { return m_nameCaption; }
    QLineEdit* nameEdit() const { return m_nameEdit; }
    QLabel* addressCaption() const { return m_addressCaption; }
    QLineEdit* opponentAddressEdit() const { return m_opponentAddressEdit; }
    QPushButton* okButton() const { return m_okButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }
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
    QLabel* m_introLabel;
    QLabel* m_nameCaption;
    QLineEdit* m_nameEdit;
    QLabel* m_addressCaption;
    QLineEdit* m_opponentAddressEdit;
    QPushButton* m_okButton;
    QPushButton* m_cancelButton;
};

}  // namespace kestrin::window
