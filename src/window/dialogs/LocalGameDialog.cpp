/*
 * Asks for the names of two players who share one computer. Whenever the window becomes active it
 * fetches a fresh background from the caller's function and moves beside the main window. OK hides
 * the dialog and then emits gameRequested with both names, while Cancel emits cancelled first and
 * hides afterwards.
 */
#include "window/dialogs/LocalGameDialog.h"
#include "window/dialogs/CancelOnEscape.h"

#include "window/dialogs/DialogLook.h"
#include "window/app/Twips.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

namespace kestrin::window {

// The window is held by reference and must outlive the dialog. The background function must not be
// empty, because calling an empty std::function throws. With no parent widget, the creator owns
// the dialog.
LocalGameDialog::LocalGameDialog(QWidget& window, std::function<QPixmap()> background)
    : QWidget(nullptr), m_window(window), m_background(std::move(background))
{
    setObjectName(QStringLiteral("LclNewGame"));
    setWindowTitle(tr("Kestrin' - Local Game"));
    dialoglook::makeDialogWindow(this);

    m_player1Caption = new QLabel(tr("Player 1"), this);
    m_player1Caption->setObjectName(QStringLiteral("Label1"));
    m_player1Caption->setGeometry(twipsRect(180, 2610, 1755, 255));
    m_player1Edit = new QLineEdit(tr("Player1"), this);
    m_player1Edit->setObjectName(QStringLiteral("Txt_P1"));
    m_player1Edit->setGeometry(twipsRect(195, 2940, 1860, 225));
    dialoglook::makeTextBox(m_player1Edit);
    m_player2Caption = new QLabel(tr("Player 2"), this);
    m_player2Caption->setObjectName(QStringLiteral("Label2"));
    m_player2Caption->setGeometry(twipsRect(165, 3270, 1755, 255));
    m_player2Edit = new QLineEdit(tr("Player2"), this);
    m_player2Edit->setObjectName(QStringLiteral("Txt_P2"));
    m_player2Edit->setGeometry(twipsRect(195, 3585, 1860, 225));
    dialoglook::makeTextBox(m_player2Edit);

    m_okButton = new QPushButton(tr("&OK"), this);
    m_okButton->setObjectName(QStringLiteral("Btn_OK"));
    m_okButton->setGeometry(twipsRect(180, 4020, 795, 450));
    m_cancelButton = new QPushButton(tr("&Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("Btn_Cancel"));
    m_cancelButton->setGeometry(twipsRect(1260, 4035, 795, 435));
    cancelOnEscapeAndClose(this, m_cancelButton);
    // A plain QWidget has no default button as a QDialog does, so Enter has to be tied to OK
    // separately.
    acceptOnEnter(this, m_okButton);
    // The captions name their boxes for a screen reader.
    m_player1Caption->setBuddy(m_player1Edit);
    m_player2Caption->setBuddy(m_player2Edit);
    connect(m_okButton, &QPushButton::clicked, this, &LocalGameDialog::okClicked);
    connect(m_cancelButton, &QPushButton::clicked, this, &LocalGameDialog::cancelClicked);
}

void LocalGameDialog::setPicture(const QPixmap& picture)
{
    m_picture = picture;
    // Only asks for a repaint; paintEvent() then draws the picture just stored.
    update();
}

void LocalGameDialog::activate()
{
    setPicture(m_background());
    dialoglook::placeBeside(this, m_window);
}

void LocalGameDialog::okClicked()
{
    // Hidden before the signal, so directly connected slots run with the dialog already gone from
    // the screen. Hiding leaves the typed names in their boxes.
    hide();
    emit gameRequested({m_player1Edit->text(), m_player2Edit->text()});
}

void LocalGameDialog::cancelClicked()
{
    // The main window is given back before this one goes, so that it takes the focus.
    emit cancelled();
    hide();
}

void LocalGameDialog::changeEvent(QEvent* event)
{
    // The same event comes when the window loses activation, so the second test lets only the gain
    // through.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        activate();
    QWidget::changeEvent(event);
}

void LocalGameDialog::paintEvent(QPaintEvent*) { QPainter(this).drawPixmap(0, 0, m_picture); }

}  // namespace kestrin::window
