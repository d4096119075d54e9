/*
 * Collects what a new mail game needs: the player's name, the opponent's address and an optional
 * message. Each activation prepares the fields again, and whether mail is sent automatically
 * decides if the address is open for editing and required for OK. The flag m_messageEdited tells a
 * typed message from the prompt, and okClicked() passes the message on only when it is set. The
 * background is painted by code on first use and then kept.
 */
#include "window/dialogs/MailGameDialog.h"
#include "window/dialogs/CancelOnEscape.h"

#include "game/GameModel.h"
#include "window/board/Artwork.h"
#include "window/dialogs/DialogLook.h"
#include "window/app/Twips.h"

#include <settings/OptionsModel.h>

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadialGradient>
#include <QRadioButton>

#include <cmath>

namespace kestrin::window {

// The window, model and options are held by reference and read again at each activation, so all
// three must outlive the dialog. It has no parent widget, so its creator owns it.
MailGameDialog::MailGameDialog(QWidget& window, const game::GameModel& model, const settings::OptionsModel& options)
    : QWidget(nullptr), m_window(window), m_model(model), m_options(options)
{
    setObjectName(QStringLiteral("NewGame"));
    setWindowTitle(tr("Kestrin' - New Mail Game"));
    dialoglook::makeDialogWindow(this);

    m_nameCaption = new QLabel(tr("Your Name:"), this);
    m_nameCaption->setObjectName(QStringLiteral("Label2"));
    // On the paper's top edge, the whole line inside the window.
    m_nameCaption->setGeometry(twipsRect(105, 0, 1215, 210));
    m_nameCaption->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    m_nameEdit = new QLineEdit(tr("Player1"), this);
    m_nameEdit->setObjectName(QStringLiteral("Txt_P1Name"));
    m_nameEdit->setGeometry(twipsRect(120, 285, 1965, 225));
    dialoglook::makeTextBox(m_nameEdit);

    m_addressCaption = new QLabel(tr("Opponents E-Mail Address:"), this);
    m_addressCaption->setObjectName(QStringLiteral("Label3"));
    m_addressCaption->setGeometry(twipsRect(105, 615, 2040, 195));
    m_opponentAddressEdit = new QLineEdit(tr("opponent@example.org"), this);
    m_opponentAddressEdit->setObjectName(QStringLiteral("Txt_OppMail"));
    m_opponentAddressEdit->setGeometry(twipsRect(105, 930, 1965, 225));
    dialoglook::makeTextBox(m_opponentAddressEdit);

    m_messageEdit = new QPlainTextEdit(this);
    m_messageEdit->setObjectName(QStringLiteral("Txt_OppMsg"));
    m_messageEdit->setGeometry(twipsRect(105, 1335, 1965, 2340));
    // Tab moves on to the next control instead of typing a tab character, so the keyboard can
    // leave the box.
    m_messageEdit->setTabChangesFocus(true);
    dialoglook::makeTextBox(m_messageEdit, QColor(0, 255, 0));

    m_okButton = new QPushButton(tr("&OK"), this);
    m_okButton->setObjectName(QStringLiteral("Btn_OK"));
    m_okButton->setGeometry(twipsRect(120, 3885, 1965, 270));
    m_cancelButton = new QPushButton(tr("&Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("Btn_Cancel"));
    m_cancelButton->setGeometry(twipsRect(120, 4260, 1965, 270));
    cancelOnEscapeAndClose(this, m_cancelButton);
    // The window is a plain QWidget without a default button, so Enter needs this extra step to
    // reach OK.
    acceptOnEnter(this, m_okButton);
    // The captions name their boxes for a screen reader.
    m_nameCaption->setBuddy(m_nameEdit);
    m_addressCaption->setBuddy(m_opponentAddressEdit);
    m_messageEdit->setAccessibleName(tr("Message to your opponent"));

    // Connected after the boxes got their starting texts, so those do not reach the handlers.
    connect(m_opponentAddressEdit, &QLineEdit::textChanged, this, &MailGameDialog::opponentAddressChanged);
    connect(m_messageEdit, &QPlainTextEdit::textChanged, this, &MailGameDialog::messageChanged);
    connect(m_okButton, &QPushButton::clicked, this, &MailGameDialog::okClicked);
    connect(m_cancelButton, &QPushButton::clicked, this, &MailGameDialog::cancelClicked);
}

QString MailGameDialog::defaultMessage()
{
    return tr("If you would like to send your opponent a message type it here.");
}

// Asked afresh each time rather than stored, so a change in the options counts from the next call.
bool MailGameDialog::sendingIsAuto() const { return m_options.autoMail(); }

// Runs on each activation, not just the first, so coming back to the dialog puts the prompt back
// in the message box and the model's user name in the name box.
void MailGameDialog::activate()
{
    dialoglook::placeBeside(this, m_window);
    emit optionsPaneWanted();
    // The text change itself sets the edited mark, which is then cleared.
    m_messageEdit->setPlainText(defaultMessage());
    // Must follow setPlainText(), which calls messageChanged() at once and sets the flag. The
    // other way round the prompt would go out as the player's own message.
    m_messageEdited = false;
    // Automatic mail needs an address, so OK is off while the box is empty. With manual mail the
    // address is not needed: its box is locked and OK is on.
    if (sendingIsAuto()) {
        if (m_opponentAddressEdit->text().isEmpty())
            m_okButton->setEnabled(false);
        m_opponentAddressEdit->setEnabled(true);
    } else {
        m_okButton->setEnabled(true);
        m_opponentAddressEdit->setEnabled(false);
    }
    m_nameEdit->setText(m_model.userName());
    m_nameEdit->setFocus();
}

void MailGameDialog::opponentAddressChanged()
{
    // With manual mail OK does not depend on the address, so a change of text leaves the button
    // alone.
    if (sendingIsAuto())
        m_okButton->setEnabled(!m_opponentAddressEdit->text().isEmpty());
}

void MailGameDialog::messageChanged()
{
    // The box takes at most kMaxMessageLength characters; a longer paste is cut there.
    const QString text = m_messageEdit->toPlainText();
    // Lengths are in UTF-16 units. Setting the cut text calls this method again, and that inner
    // call finds it short enough and sets m_messageEdited, so there is no endless loop.
    if (text.size() > kMaxMessageLength) {
        QString cut = text.left(kMaxMessageLength);
        // A character outside the basic plane takes two units. If the limit falls between them,
        // the first half would be left alone at the end, so it goes too and the text is one unit
        // under the limit.
        if (cut.back().isHighSurrogate())
            cut.chop(1);
        m_messageEdit->setPlainText(cut);
        // Setting the text puts the cursor at the start; this takes it back to the end, where
        // typing can go on.
        m_messageEdit->moveCursor(QTextCursor::End);
        return;  // the change above has set the mark
    }
    m_messageEdited = true;
}

void MailGameDialog::okClicked()
{
    hide();
    // An untouched prompt goes out as no value. A message the player has emptied still counts as
    // edited and goes out as an empty string, so receivers can tell the two apart.
    emit gameRequested({m_nameEdit->text(), m_opponentAddressEdit->text(),
                        m_messageEdited ? std::optional(m_messageEdit->toPlainText()) : std::nullopt});
}

void MailGameDialog::cancelClicked()
{
    // The main window is given back before this one goes, so that it takes the focus.
    emit cancelled();
    hide();
}

void MailGameDialog::changeEvent(QEvent* event)
{
    // Losing activation sends the same event; without the second test the fields would also be
    // reset on leaving the window.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        activate();
    QWidget::changeEvent(event);
}

const QPixmap& MailGameDialog::picture() const
{
    // Painted once, at the first paint event. The dialog's size is fixed, so the kept picture goes
    // on fitting.
    if (m_picture.isNull())
        m_picture = backgroundPicture();
    return m_picture;
}

void MailGameDialog::paintEvent(QPaintEvent*) { QPainter(this).drawPixmap(0, 0, picture()); }

QPixmap MailGameDialog::backgroundPicture()
{
    // An airmail envelope: cream paper inside a border of red and blue stripes, with a stamp
    // of two stones in the corner and a postmark.
    const QSize size(px(dialoglook::kDialogWidthTwips), px(dialoglook::kDialogHeightTwips));
    QPixmap pm = artwork::canvas(size);
    QPainter p(&pm);
    const QRectF all(QPointF(0, 0), QSizeF(size));
    QLinearGradient paper(all.topLeft(), all.bottomRight());
    paper.setColorAt(0, QColor(250, 245, 228));
    paper.setColorAt(1, QColor(232, 222, 196));
    p.fillRect(all, paper);

    p.setRenderHint(QPainter::Antialiasing);
    // Thin along the top, where the name label sits on the paper's edge.
    const QRectF inner = all.adjusted(5, 2, -5, -5);
    // Two nested rectangles under the path's default odd-even rule leave a hole: points in the
    // inner one lie inside both and are not filled. Clipping to this path keeps the stripes off
    // the paper.
    QPainterPath border;
    border.addRect(all);
    border.addRect(inner);
    p.save();
    p.setClipPath(border);
    p.fillRect(all, Qt::white);
    const QColor stripes[] = {QColor(196, 32, 40), QColor(34, 62, 156)};
    // Each band is 6 wide in a step of 10, which leaves 4 of white, and n picks red and blue in
    // turn: i = 0 has n = 8 and is red, i = 10 is blue. Bands lean left by the full height on
    // their way down, so the loop runs to width plus height to reach the bottom right corner.
    for (int i = -80, n = 0; i < size.width() + size.height(); i += 10, ++n) {
        QPainterPath band;
        band.moveTo(i, 0);
        band.lineTo(i + 6, 0);
        band.lineTo(i + 6 - size.height(), size.height());
        band.lineTo(i - size.height(), size.height());
        band.closeSubpath();
        p.fillPath(band, stripes[n % 2]);
    }
    // Drops the clip, which would cut the postmark and stamp off at the border. Antialiasing was
    // switched on before save() and stays on.
    p.restore();
    p.setPen(QPen(QColor(120, 100, 70), 1));
    p.setBrush(Qt::NoBrush);
    // Half a unit inwards puts the one-unit line on pixel centres, so it stays sharp under
    // antialiasing.
    p.drawRect(inner.adjusted(0.5, 0.5, -0.5, -0.5));

    // The postmark: a ring and wavy cancellation lines, faint behind the name box.
    const QColor ink(60, 60, 90, 90);
    p.setPen(QPen(ink, 1.2));
    p.drawEllipse(QPointF(size.width() - 48.0, 11.0), 8.5, 8.5);
    // Three lines at heights 6.5, 11 and 15.5, the middle one level with the ring's centre. They
    // run 12 to the right and so end 2 inside the stamp, which is painted later and covers those
    // ends.
    for (int k = 0; k < 3; ++k) {
        QPainterPath wave;
        const double y = 6.5 + 4.5 * k;
        wave.moveTo(size.width() - 38.0, y);
        for (double x = 0; x <= 12; x += 1)
            wave.lineTo(size.width() - 38.0 + x, y + 1.2 * std::sin(x * 0.9));
        p.drawPath(wave);
    }

    // The stamp: perforated white paper with a red and a blue stone.
    const QRectF stamp(size.width() - 28.0, 3.0, 22.0, 15.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 250));
    p.drawRect(stamp);
    p.setBrush(QColor(232, 222, 196));
    // Dots in the darker paper colour along the top and bottom edges look like punched holes. A
    // width of 22 in steps of 3 gives eight on each edge.
    for (double x = stamp.left(); x <= stamp.right(); x += 3) {
        p.drawEllipse(QPointF(x, stamp.top()), 0.9, 0.9);
        p.drawEllipse(QPointF(x, stamp.bottom()), 0.9, 0.9);
    }
    p.setBrush(QColor(210, 230, 240));
    p.drawRect(stamp.adjusted(2, 2, -2, -2));
    // The gradient's centre sits up and to the left of the stone's, which makes the disc look
    // round and lit from that side.
    auto stone = [&p](QPointF c, QColor color) {
        QRadialGradient g(c - QPointF(1.2, 1.2), 4.5);
        g.setColorAt(0, color.lighter(170));
        g.setColorAt(1, color);
        p.setBrush(g);
        p.setPen(QPen(color.darker(150), 0.6));
        p.drawEllipse(c, 3.6, 3.6);
    };
    // The centres are 7.6 apart and each radius is 3.6, so the outlines just meet in the middle of
    // the stamp.
    stone(stamp.center() - QPointF(3.8, 0), QColor(200, 30, 30));
    stone(stamp.center() + QPointF(3.8, 0), QColor(30, 60, 200));
    return pm;
}

}  // namespace kestrin::window
