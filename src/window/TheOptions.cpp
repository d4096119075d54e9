/*
 * Builds the frameless options pane that sits at the main window's right edge and keeps its
 * controls consistent with each other. A newly selected option button first clears the rest of its
 * group, then emits the group's click signal, and the pane's handlers enable, disable or hide
 * things from the resulting state. A selection made by code takes the same path as a user's click.
 * toggle() opens or closes the pane according to OptionsShown: opening settles empty groups and
 * the enabling, closing passes the choices to the game model and the stored settings. A timer
 * steps the about button's glow through pictures prepared at construction.
 */
#include "window/TheOptions.h"

#include "window/Artwork.h"
#include "window/IntervalTimer.h"
#include "window/Tags.h"
#include "window/TheGame.h"
#include "window/Twips.h"

#include <QCheckBox>
#include <algorithm>
#include <QEvent>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QToolButton>

namespace kestrin::window {
namespace {

// An option button of a control array: a group may be left with none selected, and a click on
// the selected button keeps it selected.
class OptionButton : public QRadioButton {
public:
    OptionButton(const QString& name, const QString& text, QWidget* parent) : QRadioButton(text, parent)
    {
        setObjectName(name);
        // Qt makes radio buttons with the same parent exclusive by default, and an exclusive group
        // does not let its checked button be cleared. With that off, makeGroup can do the clearing
        // itself and a group can be empty.
        setAutoExclusive(false);
    }

protected:
    void nextCheckState() override
    {
        // A click ends up here. For a button that is not exclusive the default would flip a
        // selected one off; leaving it alone also means no toggled signal, so clicking the
        // selected button runs no handler.
        if (!isChecked())
            setChecked(true);
    }
};

// Turns N separate buttons into a group that emits `click` with the index of the button just
// selected. The lambdas hold the array by reference, so it must live as long as the connections;
// passing `pane` as context ends them when the pane is destroyed.
template <size_t N>
void makeGroup(std::array<QRadioButton*, N>& group, TheOptions* pane, void (TheOptions::*click)(int))
{
    for (size_t i = 0; i < N; ++i) {
        QObject::connect(group[i], &QRadioButton::toggled, pane, [&group, pane, click, i](bool on) {
            // Clearing a button emits toggled too. Without this return each cleared button would
            // start a round of its own and report a click.
            if (!on)
                return;
            // The others are cleared before the click goes out, so handlers that look at the group
            // find just one button checked. With 0 selected and 2 clicked, 2 turns on, 0 turns off
            // without a report, then click(2) is emitted.
            for (size_t j = 0; j < N; ++j)
                if (j != i)
                    group[j]->setChecked(false);
            (pane->*click)(static_cast<int>(i));
        });
    }
}

// Frame `glow` (0..6) of the about button: its stones with a halo that swells and fades.
QPixmap aboutPicture(int glow = 0)
{
    QPixmap pm(16, 27);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    if (glow > 0) {
        // The alpha grows by 30 a step, from 30 at glow 1 to 180 at glow 6. A value above 8 would
        // pass QColor's limit of 255.
        QColor halo(255, 255, 160, 30 * glow);
        p.setPen(Qt::NoPen);
        p.setBrush(halo);
        // The halo discs go down before the stones, so the light shows only around and through
        // them.
        p.drawEllipse(QRectF(0, 0, 16, 16));
        p.drawEllipse(QRectF(0, 11, 16, 16));
    }
    p.drawPixmap(QRect(0, 0, 16, 16), artwork::stone(2, false));
    p.setPen(Qt::white);
    QFont f(QStringLiteral("serif"));
    f.setPixelSize(12);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 0, 15, 15), Qt::AlignCenter, QStringLiteral("i"));
    // The second stone starts at row 12 while the first reaches row 15, so it overlaps the first
    // by four rows. Drawing it after the "i" keeps it in front.
    p.drawPixmap(QRect(0, 12, 16, 16), artwork::stone(1, false));
    p.drawText(QRect(0, 12, 15, 15), Qt::AlignCenter, QStringLiteral("?"));
    return pm;
}

}  // namespace

TheOptions::TheOptions(TheGame& game)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint), m_game(game)
{
    setObjectName(QStringLiteral("TheOptions"));
    setWindowTitle(QStringLiteral("Kestrin' - Options"));
    setFixedSize(px(2280), px(3900));
    setFont(artwork::panelFont());
    setPalette(artwork::panelPalette());

    QFont small = artwork::panelFont();
    small.setPixelSize(10);
    setFont(small);
    // Frames as the pane was designed: the caption sits on the frame's top line.
    setStyleSheet(QStringLiteral(
        "QGroupBox { border: 1px solid rgb(128, 128, 128); border-radius: 2px; margin-top: 5px; }"
        "QGroupBox::title { subcontrol-origin: margin; left: 5px; padding: 0 2px; top: -1px; }"
        "QRadioButton, QCheckBox { spacing: 2px; }"
        "QRadioButton::indicator, QCheckBox::indicator { width: 11px; height: 11px; }"
        "QRadioButton:disabled, QCheckBox:disabled, QLabel:disabled { color: rgb(110, 110, 110); }"));

    m_frame1 = new QGroupBox(QStringLiteral("Help Text"), this);
    m_frame1->setObjectName(QStringLiteral("Frame1"));
    m_frame1->setGeometry(twipsRect(255, 135, 1875, 480));
    m_optSet2[0] = new OptionButton(QStringLiteral("OptSet2(0)"), QStringLiteral("On"), m_frame1);
    m_optSet2[0]->setGeometry(twipsRect(90, 195, 510, 225));
    // Set before makeGroup connects anything, so this default does not run helpSwitchChange during
    // construction.
    m_optSet2[0]->setChecked(true);
    m_optSet2[1] = new OptionButton(QStringLiteral("OptSet2(1)"), QStringLiteral("Off"), m_frame1);
    m_optSet2[1]->setGeometry(twipsRect(840, 195, 510, 225));

    m_fraGame = new QGroupBox(QStringLiteral("Game Style"), this);
    m_fraGame->setObjectName(QStringLiteral("fraGame"));
    m_fraGame->setGeometry(twipsRect(255, 630, 1875, 795));
    m_optSet4[0] = new OptionButton(QStringLiteral("OptSet4(0)"), QStringLiteral("Mail"), m_fraGame);
    m_optSet4[0]->setGeometry(twipsRect(60, 240, 615, 255));
    m_optSet4[1] = new OptionButton(QStringLiteral("OptSet4(1)"), QStringLiteral("Local"), m_fraGame);
    m_optSet4[1]->setGeometry(twipsRect(840, 225, 735, 255));
    m_optSet4[2] = new OptionButton(QStringLiteral("OptSet4(2)"), QStringLiteral("Single Player"), m_fraGame);
    m_optSet4[2]->setGeometry(twipsRect(60, 510, 1275, 255));

    m_frame2 = new QGroupBox(QStringLiteral("Send"), this);
    m_frame2->setObjectName(QStringLiteral("Frame2"));
    m_frame2->setGeometry(twipsRect(255, 1440, 1875, 465));
    m_optSet1[0] = new OptionButton(QStringLiteral("OptSet1(0)"), QStringLiteral("Auto"), m_frame2);
    m_optSet1[0]->setGeometry(twipsRect(105, 195, 630, 240));
    m_optSet1[1] = new OptionButton(QStringLiteral("OptSet1(1)"), QStringLiteral("Manual"), m_frame2);
    m_optSet1[1]->setGeometry(twipsRect(840, 195, 825, 240));

    // The player's own mail account: a small flat button on the Send frame's top edge, right of
    // its caption, so it stays reachable in every game style and covers no other control.
    m_btnMailAccount = new QToolButton(this);
    m_btnMailAccount->setObjectName(QStringLiteral("Btn_MailAccount"));
    m_btnMailAccount->setText(QStringLiteral("Account..."));
    m_btnMailAccount->setToolTip(QStringLiteral("Mail account: your address, servers and password"));
    m_btnMailAccount->setAutoRaise(true);
    QFont accountFont = m_btnMailAccount->font();
    accountFont.setPixelSize(9);
    m_btnMailAccount->setFont(accountFont);
    m_btnMailAccount->setGeometry(twipsRect(1350, 1440, 765, 195));
    connect(m_btnMailAccount, &QToolButton::clicked, this, &TheOptions::mailAccountRequested);
    m_frame3 = new QGroupBox(QStringLiteral("Mailing Options:"), this);
    m_frame3->setObjectName(QStringLiteral("Frame3"));
    m_frame3->setGeometry(twipsRect(255, 1920, 1875, 1050));
    m_chkScan = new QCheckBox(QStringLiteral("Scan for return mail"), m_frame3);
    m_chkScan->setObjectName(QStringLiteral("Chk_Scan"));
    // The longest caption of the pane: it may use the frame's whole inner width, a pixel
    // smaller, so that it reads in full.
    m_chkScan->setGeometry(twipsRect(105, 210, 1755, 255));
    QFont scanFont = m_chkScan->font();
    scanFont.setPixelSize(9);
    m_chkScan->setFont(scanFont);
    // The mail controls start disabled because no game style is selected yet; gameStyleChange
    // enables them once Mail is chosen.
    m_chkScan->setEnabled(false);
    m_chkSlp = new QCheckBox(QStringLiteral("Sleep"), m_frame3);
    m_chkSlp->setObjectName(QStringLiteral("Chk_Slp"));
    m_chkSlp->setGeometry(twipsRect(105, 480, 735, 240));
    m_chkSlp->setEnabled(false);
    m_chkAPop = new QCheckBox(QStringLiteral("Auto Pop-up"), m_frame3);
    m_chkAPop->setObjectName(QStringLiteral("Chk_APop"));
    m_chkAPop->setGeometry(twipsRect(105, 735, 1215, 225));
    m_chkAPop->setEnabled(false);

    m_label3 = new QLabel(QStringLiteral("Opponent Address:"), this);
    m_label3->setObjectName(QStringLiteral("Label3"));
    m_label3->setGeometry(twipsRect(330, 3165, 1860, 225));
    m_label3->setEnabled(false);
    m_txtEmail = new QLineEdit(this);
    m_txtEmail->setObjectName(QStringLiteral("Txt_Email"));
    m_txtEmail->setGeometry(twipsRect(360, 3450, 1740, 180));
    m_txtEmail->setFrame(false);
    m_txtEmail->setStyleSheet(QStringLiteral("QLineEdit { color: yellow; background: black; padding: 0; }"));
    m_txtEmail->setEnabled(false);

    m_picAbout = new QLabel(this);
    m_picAbout->setObjectName(QStringLiteral("picAbout"));
    m_picAbout->setGeometry(twipsRect(1920, 2955, 240, 405));
    m_picAbout->setCursor(Qt::PointingHandCursor);
    m_picAbout->setPixmap(aboutPicture());
    m_timAbout = new IntervalTimer(QStringLiteral("timAbout"), 100, false, this);

    // All seven glow steps are drawn once here, so a timer tick only has to swap pictures. The
    // index runs from 0 to 6, the same range timAbout_Timer steps through.
    for (int i = 0; i < 7; ++i)
        m_aboutFrames[static_cast<size_t>(i)] = aboutPicture(i);
    connect(m_timAbout, &IntervalTimer::Timer, this, &TheOptions::timAbout_Timer);
    // This desktop's font runs wider than the one the pane was designed with: a caption that
    // does not fit widens its button, within its frame.
    for (QWidget* w : std::initializer_list<QWidget*>{m_optSet4[2], m_chkScan, m_chkAPop, m_optSet1[1]}) {
        // The space from the control's left edge to the frame's right edge, less three pixels so
        // that the border stays visible.
        const int room = w->parentWidget()->width() - w->x() - 3;
        // The width never shrinks and grows no further than the room. With width 85 and room 118,
        // a hint of 60 gives 85, 95 gives 95 and 130 gives 118. The inner max keeps clamp's upper
        // bound from falling below its lower one, which would be undefined.
        w->resize(std::clamp(w->sizeHint().width(), w->width(), std::max(w->width(), room)), w->height());
    }

    // Connected after the buttons exist and have their initial state, since the lambdas use every
    // element of the array.
    makeGroup(m_optSet1, this, &TheOptions::OptSet1Click);
    makeGroup(m_optSet2, this, &TheOptions::OptSet2Click);
    makeGroup(m_optSet4, this, &TheOptions::OptSet4Click);
    // A tick set from code (start-up's settings) runs the same handler as the user's click.
    connect(m_chkScan, &QCheckBox::toggled, this, &TheOptions::Chk_ScanClick);

    // The handlers look at the selection, not at who changed it.
    connect(this, &TheOptions::OptSet4Click, this, &TheOptions::gameStyleChange);
    connect(this, &TheOptions::OptSet1Click, this, &TheOptions::sendModeChange);
    connect(this, &TheOptions::OptSet2Click, this, &TheOptions::helpSwitchChange);
    connect(this, &TheOptions::Chk_ScanClick, this, &TheOptions::scanChange);
}

TheOptions::~TheOptions() = default;

// Goes through setChecked, so a real change emits toggled and runs the group's handlers, while
// selecting an already selected button does nothing.
void TheOptions::select(QRadioButton* button, bool on) { button->setChecked(on); }

void TheOptions::paintEvent(QPaintEvent*)
{
    // Made on the first paint and kept for later ones, so the artwork is not rebuilt at each
    // repaint.
    static const QPixmap background = artwork::optionsBackground();
    QPainter(this).drawPixmap(0, 0, background);
}

void TheOptions::place()
{
    // Overlaps the main window's right edge by 120 twips.
    const QRect main = m_game.frameGeometry();
    move(main.left() + main.width() - px(120), main.top());
}

void TheOptions::changeEvent(QEvent* event)
{
    // Activation changes arrive on gaining and on losing the focus; the second test keeps only the
    // gain. The pane thus returns to the main window's edge after that window has been moved.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        place();
    QWidget::changeEvent(event);
}

void TheOptions::toggle()
{
    // Only zero counts as closed; openAction stores -1 and closeAction stores 0.
    if (OptionsShown == 0)
        openAction();
    else
        closeAction();
}

void TheOptions::openAction()
{
    if (isHidden())
        setVisible(true);
    OptionsShown = -1;
    const QRect main = m_game.frameGeometry();
    move(main.left() + main.width(), main.top());
    m_game.Pic_Opt()->show();
    // Repairs a group left empty by start-up: help gets "Off"; with help "On", sending "Auto".
    if (!OptSet2(0)->isChecked())
        select(OptSet2(1));
    else if (!OptSet1(1)->isChecked())
        select(OptSet1(0));
    // Must come before the next line, which reads this box's enabled state. A scan tick therefore
    // counts only while Mail is selected.
    m_chkScan->setEnabled(OptSet4(0)->isChecked());
    const bool scan = m_chkScan->isChecked() && isOwnEnabled(m_chkScan);
    m_chkSlp->setEnabled(scan);
    m_chkAPop->setEnabled(scan);
    m_timAbout->setEnabled(true);
    show();
    raise();
    // Done last, so the final position is the one that overlaps the main window.
    place();
}

void TheOptions::closeAction()
{
    // The store's answers are not looked at: a write that does not take keeps the old value.
    const uint8_t style = selectedGameStyle();
    m_game.model().setStyle(game::GameStyle(style));
    m_chkScan->setEnabled(OptSet4(0)->isChecked());
    settings::PaneValues values = paneValues();
    values.gameStyle = style;
    settings::writePaneClose(m_game.Reg1(), values);
    hide();
    m_game.Pic_Opt()->hide();
    OptionsShown = 0;
    m_timAbout->setEnabled(true);
}

uint8_t TheOptions::selectedGameStyle() const
{
    // Gives 0 for Mail, 1 for Local and 2 otherwise, so a group with nothing selected counts as
    // Single Player.
    return OptSet4(0)->isChecked() ? 0 : OptSet4(1)->isChecked() ? 1 : 2;
}

settings::PaneValues TheOptions::paneValues() const
{
    // Ticks are taken as they stand even when their boxes are disabled, so choosing Local does not
    // lose the mail settings. autoMail and helpText are false when their group is empty.
    settings::PaneValues v;
    v.autoMail = OptSet1(0)->isChecked();
    v.lastOpponentEMail = m_txtEmail->text();
    v.helpText = OptSet2(0)->isChecked();
    v.scan = m_chkScan->isChecked() ? 1 : 0;
    v.sleep = m_chkSlp->isChecked() ? 1 : 0;
    v.autoPopup = m_chkAPop->isChecked() ? 1 : 0;
    v.gameStyle = selectedGameStyle();
    return v;
}

void TheOptions::gameStyleChange()
{
    // The controls are disabled one by one besides their frames, and Qt does not enable an
    // explicitly disabled child along with its parent. The Mail branch must therefore enable each
    // one again. With nothing selected neither branch runs.
    if (OptSet4(1)->isChecked() || OptSet4(2)->isChecked()) {
        for (QWidget* w : std::initializer_list<QWidget*>{m_frame3, m_frame2, m_chkScan, m_chkSlp, m_chkAPop,
                                                          OptSet1(1), OptSet1(0), m_txtEmail, m_label3})
            w->setEnabled(false);
    } else if (OptSet4(0)->isChecked()) {
        m_frame3->setEnabled(true);
        m_frame2->setEnabled(true);
        m_chkScan->setEnabled(true);
        // Dependent controls come back only if their condition holds. Going from Local to Mail
        // with scan unticked and Manual selected enables the frames, the scan box and both send
        // buttons, but leaves Sleep, Auto Pop-up and the address disabled.
        if (m_chkScan->isChecked()) {
            m_chkSlp->setEnabled(true);
            m_chkAPop->setEnabled(true);
        }
        OptSet1(1)->setEnabled(true);
        OptSet1(0)->setEnabled(true);
        if (OptSet1(0)->isChecked()) {
            m_txtEmail->setEnabled(true);
            m_label3->setEnabled(true);
        }
    }
}

void TheOptions::sendModeChange(int index)
{
    // Index 0 is Auto, the one mode in which the address can be edited; index 1 greys it out and
    // keeps its text.
    m_txtEmail->setEnabled(index == 0);
    m_label3->setEnabled(index == 0);
}

void TheOptions::scanChange()
{
    const bool scan = m_chkScan->isChecked();
    // Only the enabling follows the scan box; ticks on Sleep and Auto Pop-up survive while scan is
    // off.
    m_chkSlp->setEnabled(scan);
    m_chkAPop->setEnabled(scan);
}

void TheOptions::helpSwitchChange()
{
    // Runs for On as well as Off, and hides the help window only if there is one.
    if (QWidget* help = m_game.helpForm())
        help->hide();
    m_game.Pic_Hlp()->hide();
}

void TheOptions::timAbout_Timer()
{
    // The direction flips on reaching either end, before the next step, which keeps the index
    // within 0 to 6. From 0 it climbs to 6 and returns in 12 ticks, showing each end once per
    // cycle.
    AboutFrame += AboutReverse ? -1 : 1;
    if (AboutFrame == 6)
        AboutReverse = true;
    else if (AboutFrame == 0)
        AboutReverse = false;
    m_picAbout->setPixmap(Image1(AboutFrame));
}

}  // namespace kestrin::window
