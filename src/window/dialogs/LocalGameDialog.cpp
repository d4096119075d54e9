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

LocalGameDialog::LocalGameDialog(QWidget& window, std::function<QPixmap()> background)
    : QWidget(nullptr), m_window(window), m_background(std::move(background))
{
    setObjectName(QStringLiteral("LclNewGame"));
    setWindowTitle(tr("Kestrin' - Local Game"));
    dialoglook::makeDialogWindow(this);

    m_label1 = new QLabel(tr("Player 1"), this);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label1->setGeometry(twipsRect(180, 2610, 1755, 255));
    m_txtP1 = new QLineEdit(tr("Player1"), this);
    m_txtP1->setObjectName(QStringLiteral("Txt_P1"));
    m_txtP1->setGeometry(twipsRect(195, 2940, 1860, 225));
    dialoglook::makeTextBox(m_txtP1);
    m_label2 = new QLabel(tr("Player 2"), this);
    m_label2->setObjectName(QStringLiteral("Label2"));
    m_label2->setGeometry(twipsRect(165, 3270, 1755, 255));
    m_txtP2 = new QLineEdit(tr("Player2"), this);
    m_txtP2->setObjectName(QStringLiteral("Txt_P2"));
    m_txtP2->setGeometry(twipsRect(195, 3585, 1860, 225));
    dialoglook::makeTextBox(m_txtP2);

    m_btnOK = new QPushButton(tr("&OK"), this);
    m_btnOK->setObjectName(QStringLiteral("Btn_OK"));
    m_btnOK->setGeometry(twipsRect(180, 4020, 795, 450));
    m_btnCancel = new QPushButton(tr("&Cancel"), this);
    m_btnCancel->setObjectName(QStringLiteral("Btn_Cancel"));
    m_btnCancel->setGeometry(twipsRect(1260, 4035, 795, 435));
    cancelOnEscapeAndClose(this, m_btnCancel);
    acceptOnEnter(this, m_btnOK);
    // The captions name their boxes for a screen reader.
    m_label1->setBuddy(m_txtP1);
    m_label2->setBuddy(m_txtP2);
    connect(m_btnOK, &QPushButton::clicked, this, &LocalGameDialog::okClicked);
    connect(m_btnCancel, &QPushButton::clicked, this, &LocalGameDialog::cancelClicked);
}

void LocalGameDialog::setPicture(const QPixmap& picture)
{
    m_picture = picture;
    update();
}

void LocalGameDialog::activate()
{
    setPicture(m_background());
    dialoglook::placeBeside(this, m_window);
}

void LocalGameDialog::okClicked()
{
    hide();
    emit gameRequested({m_txtP1->text(), m_txtP2->text()});
}

void LocalGameDialog::cancelClicked()
{
    // The main window is given back before this one goes, so that it takes the focus.
    emit cancelled();
    hide();
}

void LocalGameDialog::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        activate();
    QWidget::changeEvent(event);
}

void LocalGameDialog::paintEvent(QPaintEvent*) { QPainter(this).drawPixmap(0, 0, m_picture); }

}  // namespace kestrin::window
