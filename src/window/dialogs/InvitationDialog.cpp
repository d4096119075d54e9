#include "window/dialogs/InvitationDialog.h"
#include "window/dialogs/CancelOnEscape.h"

#include "window/board/Artwork.h"
#include "window/app/ScreenPlacement.h"
#include "window/app/Twips.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

namespace kestrin::window {
namespace {

QLineEdit* textBox(const QString& name, const QRect& where, QWidget* parent)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setGeometry(where);
    box->setFrame(false);
    box->setStyleSheet(QStringLiteral("QLineEdit { color: yellow; background: black; padding: 0 2px; }"));
    return box;
}

}  // namespace

InvitationDialog::InvitationDialog(QWidget* mainWindow)
    : QDialog(nullptr, Qt::Tool | Qt::FramelessWindowHint), m_mainWindow(mainWindow)
{
    setObjectName(QStringLiteral("NewGame2"));
    setWindowTitle(tr("Kestrin'"));
    setModal(false);
    setFixedSize(px(2220), px(4680));
    // The new-game dialogs' face: a size smaller, so that the captions fit the narrow window.
    setFont(artwork::smallPanelFont());
    setPalette(artwork::panelPalette());

    m_label2 = new QLabel(this);
    m_label2->setTextFormat(Qt::PlainText);  // carries the inviting player's name
    m_label2->setObjectName(QStringLiteral("Label2"));
    m_label2->setGeometry(twipsRect(75, 1065, 2100, 1500));
    m_label2->setWordWrap(true);
    m_label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_label2->setContentsMargins(4, 3, 3, 2);
    m_label2->setText(tr("A new game has been started by [PLAYER1]. Enter your name below. If you have set the mailing "
                         "option to 'Auto', also specify your opponents e-mail address."));

    m_label3 = new QLabel(tr("Your Name:"), this);
    m_label3->setObjectName(QStringLiteral("Label3"));
    m_label3->setGeometry(twipsRect(165, 2610, 1215, 210));

    m_txtP2Name = textBox(QStringLiteral("Txt_P2Name"), twipsRect(195, 2940, 1845, 225), this);

    m_label4 = new QLabel(tr("[PLAYER1]'s E-Mail address:"), this);
    m_label4->setObjectName(QStringLiteral("Label4"));
    m_label4->setTextFormat(Qt::PlainText);
    m_label4->setGeometry(twipsRect(-15, 3270, 2175, 225));
    m_label4->setAlignment(Qt::AlignCenter);

    m_txtOppMail = textBox(QStringLiteral("Txt_OppMail"), twipsRect(195, 3585, 1845, 225), this);
    m_txtOppMail->setText(tr("player1@example.org"));

    m_btnOK = new QPushButton(tr("&OK"), this);
    m_btnOK->setObjectName(QStringLiteral("Btn_OK"));
    m_btnOK->setGeometry(twipsRect(195, 4035, 780, 435));
    m_btnOK->setDefault(true);
    m_btnCancel = new QPushButton(tr("&Cancel"), this);
    m_btnCancel->setObjectName(QStringLiteral("Btn_Cancel"));
    m_btnCancel->setGeometry(twipsRect(1260, 4035, 795, 435));
    cancelOnEscapeAndClose(this, m_btnCancel);
    // The name caption names its box for a screen reader; the address caption carries a
    // player's name, so it is not made a buddy (an ampersand in it would turn into a key).
    m_label3->setBuddy(m_txtP2Name);
    m_txtOppMail->setAccessibleName(tr("Opponent's e-mail address"));
    connect(m_btnOK, &QPushButton::clicked, this, [this] {
        emit answered({m_txtP2Name->text(), m_txtOppMail->text()});
    });
    connect(m_btnCancel, &QPushButton::clicked, this, &InvitationDialog::declined);
}

void InvitationDialog::showEvent(QShowEvent* event)
{
    // Placed once, when first loaded, over the main window's right-hand column.
    if (!m_loaded && m_mainWindow) {
        m_loaded = true;
        const QRect main = m_mainWindow->frameGeometry();
        moveInsideScreen(*this, QPoint(main.left() + px(4920), main.top() + px(120)));
    }
    QDialog::showEvent(event);
}

const QPixmap& InvitationDialog::background() const
{
    if (m_background.isNull())
        m_background = artwork::dialogBackground();
    return m_background;
}

void InvitationDialog::paintEvent(QPaintEvent*) { QPainter(this).drawPixmap(0, 0, background()); }

}  // namespace kestrin::window
