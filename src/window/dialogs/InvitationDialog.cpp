/*
 * Asks an invited player for a name and the opponent's address, in a small frameless window laid
 * out by hand in twips. OK emits answered with both texts as typed, and Cancel emits declined;
 * neither connection made here hides the window, so the receiver has to see to that. The window
 * places itself on its first show, and its background is drawn at the first paint and then kept.
 */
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

// Makes a one-line box in the dialog's black and yellow. The parent owns it, so the pointer stays
// valid as long as the dialog does.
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

// The null parent makes this a window of its own that no other widget deletes, so its creator owns
// it. The main window is kept only to place the dialog and may be null.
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

    m_introLabel = new QLabel(this);
    m_introLabel->setTextFormat(Qt::PlainText);  // carries the inviting player's name
    m_introLabel->setObjectName(QStringLiteral("Label2"));
    m_introLabel->setGeometry(twipsRect(75, 1065, 2100, 1500));
    m_introLabel->setWordWrap(true);
    m_introLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_introLabel->setContentsMargins(4, 3, 3, 2);
    m_introLabel->setText(
        tr("A new game has been started by [PLAYER1]. Enter your name below. If you have set the mailing "
           "option to 'Auto', also specify your opponents e-mail address."));

    m_nameCaption = new QLabel(tr("Your Name:"), this);
    m_nameCaption->setObjectName(QStringLiteral("Label3"));
    m_nameCaption->setGeometry(twipsRect(165, 2610, 1215, 210));

    m_nameEdit = textBox(QStringLiteral("Txt_P2Name"), twipsRect(195, 2940, 1845, 225), this);

    m_addressCaption = new QLabel(tr("[PLAYER1]'s E-Mail address:"), this);
    m_addressCaption->setObjectName(QStringLiteral("Label4"));
    m_addressCaption->setTextFormat(Qt::PlainText);
    // Starts 15 twips left of the window and ends at 2160 of its 2220, so the centred line has
    // nearly the full width for a long player name.
    m_addressCaption->setGeometry(twipsRect(-15, 3270, 2175, 225));
    m_addressCaption->setAlignment(Qt::AlignCenter);

    m_opponentAddressEdit = textBox(QStringLiteral("Txt_OppMail"), twipsRect(195, 3585, 1845, 225), this);
    m_opponentAddressEdit->setText(tr("player1@example.org"));

    m_okButton = new QPushButton(tr("&OK"), this);
    m_okButton->setObjectName(QStringLiteral("Btn_OK"));
    m_okButton->setGeometry(twipsRect(195, 4035, 780, 435));
    // A QDialog presses its default button on Enter, so the text boxes need no key handling of
    // their own.
    m_okButton->setDefault(true);
    m_cancelButton = new QPushButton(tr("&Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("Btn_Cancel"));
    m_cancelButton->setGeometry(twipsRect(1260, 4035, 795, 435));
    cancelOnEscapeAndClose(this, m_cancelButton);
    // The name caption names its box for a screen reader; the address caption carries a
    // player's name, so it is not made a buddy (an ampersand in it would turn into a key).
    m_nameCaption->setBuddy(m_nameEdit);
    m_opponentAddressEdit->setAccessibleName(tr("Opponent's e-mail address"));
    // The texts go out unchecked: an empty name or address is passed on as it is.
    connect(m_okButton, &QPushButton::clicked, this, [this] {
        emit answered({m_nameEdit->text(), m_opponentAddressEdit->text()});
    });
    connect(m_cancelButton, &QPushButton::clicked, this, &InvitationDialog::declined);
}

void InvitationDialog::showEvent(QShowEvent* event)
{
    // Placed once, when first loaded, over the main window's right-hand column.
    if (!m_loaded && m_mainWindow) {
        // Set only when there is a main window to measure from. Without one the dialog stays where
        // the window system puts it, and later shows look again.
        m_loaded = true;
        const QRect main = m_mainWindow->frameGeometry();
        // Uses the frame's corner, title bar included, and does so before the base class handles
        // the event.
        moveInsideScreen(*this, QPoint(main.left() + px(4920), main.top() + px(120)));
    }
    QDialog::showEvent(event);
}

const QPixmap& InvitationDialog::background() const
{
    // Drawn once and then reused. The dialog has a fixed size, so the picture never has to be made
    // again for a resize.
    if (m_background.isNull())
        m_background = artwork::dialogBackground();
    return m_background;
}

void InvitationDialog::paintEvent(QPaintEvent*) { QPainter(this).drawPixmap(0, 0, background()); }

}  // namespace kestrin::window
