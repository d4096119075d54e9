/*
 * Builds a modal box for a challenge received by mail and returns the player's choice. ask() puts
 * the box on the stack and runs it until a button or the window system closes it. Each button
 * stores its answer in m_answer before it ends the dialog, and ask() reads that afterwards. The
 * dialog's result code cannot replace it, because accepting and declining both end in Accepted.
 */
#include "window/dialogs/ChallengeBox.h"

#include "window/tray/ChallengeNotifier.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace kestrin::window {
namespace {

/// Everything shown comes from a mail: never read as markup, and selectable to copy.
QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // Set before the text, so Qt's guess between plain and rich text never applies. A challenger
    // called "<b>Ann</b>" shows with the brackets.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

}  // namespace

ChallengeBox::ChallengeBox(const session::ChallengeOffer& offer, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ChallengeBox"));
    setWindowTitle(QStringLiteral("Kestrin'"));
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* icon = new QLabel(this);
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion, nullptr, this).pixmap(iconSize));
    icon->setAlignment(Qt::AlignTop);
    top->addWidget(icon);
    auto* words = new QVBoxLayout;
    QLabel* headline = plainLabel(ChallengeNotifier::offerText(offer.challengerName), this);
    QFont bold = headline->font();
    bold.setBold(true);
    headline->setFont(bold);
    words->addWidget(headline);

    auto* form = new QFormLayout;
    form->addRow(tr("Challenger:"), plainLabel(offer.challengerName, this));
    form->addRow(tr("Address:"), plainLabel(offer.address, this));
    form->addRow(tr("Game:"), plainLabel(offer.startTime, this));
    // An empty message gets no row, rather than a caption with nothing beside it.
    if (!offer.message.isEmpty())
        form->addRow(tr("Message:"), plainLabel(offer.message, this));
    words->addLayout(form);
    if (!offer.moreWaiting.isEmpty())
        words->addWidget(plainLabel(offer.moreWaiting, this));
    // The stretch of 1 gives the spare width to the words; the icon column keeps its own width.
    top->addLayout(words, 1);
    layout->addLayout(top);

    // The roles only settle how the platform orders the buttons. The box's accepted and rejected
    // signals are not connected, since answerButton() handles the clicks.
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(answerButton(tr("&Accept"), "Btn_Accept", Answer::Accept), QDialogButtonBox::AcceptRole);
    // Kept in a variable to become the default below. Without a default button, QDialogButtonBox
    // would pick its first AcceptRole button when shown, and Enter would accept the challenge.
    QPushButton* later = answerButton(tr("&Later"), "Btn_Later", Answer::Later);
    buttons->addButton(later, QDialogButtonBox::RejectRole);
    buttons->addButton(answerButton(tr("&Decline"), "Btn_Decline", Answer::Decline), QDialogButtonBox::DestructiveRole);
    layout->addWidget(buttons);
    // Putting off is what a box closed without thought should do.
    later->setDefault(true);
    later->setFocus();
    setMinimumWidth(fontMetrics().averageCharWidth() * 48);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QPushButton* ChallengeBox::answerButton(const QString& caption, const char* name, Answer answer)
{
    auto* button = new QPushButton(caption, this);
    button->setObjectName(QString::fromLatin1(name));
    // Push buttons in a QDialog are auto-default otherwise, and Enter would press whichever has
    // the focus. With this off, Enter goes to the one default button even after tabbing to
    // another.
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, [this, answer] {
        // Stored before done(), which ends exec() in ask(). Closing the box without a button
        // leaves m_answer at its initial value.
        m_answer = answer;
        done(answer == Answer::Later ? QDialog::Rejected : QDialog::Accepted);
    });
    return button;
}

ChallengeBox::Answer ChallengeBox::ask(const session::ChallengeOffer& offer, QWidget* parent)
{
    ChallengeBox box(offer, parent);
    box.exec();
    return box.answer();
}

}  // namespace kestrin::window
