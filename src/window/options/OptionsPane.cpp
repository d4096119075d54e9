#include "window/options/OptionsPane.h"

#include "window/board/Artwork.h"
#include "window/app/ScreenPlacement.h"
#include "window/app/Twips.h"

#include <session/GameSession.h>
#include <settings/OptionsModel.h>
#include <settings/SettingsStore.h>

#include <QCheckBox>
#include <QActionGroup>
#include <QMenu>
#include <algorithm>
#include <QEvent>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTimer>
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
        setAutoExclusive(false);
    }

protected:
    void nextCheckState() override
    {
        if (!isChecked())
            setChecked(true);
    }
};

// Frame `glow` (0..6) of the about button: its stones with a halo that swells and fades.
QPixmap aboutPicture(int glow)
{
    QPixmap pm = artwork::canvas(QSize(16, 27));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    if (glow > 0) {
        QColor halo(255, 255, 160, 30 * glow);
        p.setPen(Qt::NoPen);
        p.setBrush(halo);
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
    p.drawPixmap(QRect(0, 12, 16, 16), artwork::stone(1, false));
    p.drawText(QRect(0, 12, 15, 15), Qt::AlignCenter, QStringLiteral("?"));
    return pm;
}

}  // namespace

OptionsPane::OptionsPane(QWidget& mainWindow, session::GameSession& session, QLabel& optionsStrip)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint), m_mainWindow(mainWindow), m_session(session),
      m_optionsStrip(optionsStrip), m_model(session.options()),
      m_aboutTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("TheOptions"));
    setWindowTitle(tr("Kestrin' - Options"));
    setFixedSize(px(2280), px(3900));
    setFont(artwork::panelFont());
    setPalette(artwork::panelPalette());

    setFont(artwork::smallPanelFont());
    m_aboutTimer->setObjectName(QStringLiteral("timAbout"));
    connect(m_aboutTimer, &QTimer::timeout, this, &OptionsPane::aboutTick);
    if (const auto stored = m_session.settingsStore().readComputerLevel())
        m_model.setComputerLevel(*stored);
}

OptionsPane::~OptionsPane() = default;

const OptionsControls& OptionsPane::controls()
{
    if (!m_controlsMade) {
        m_controlsMade = true;
        makeControls();
        emit controlsMade();
    }
    return m_controls;
}

void OptionsPane::setVisible(bool visible)
{
    if (visible)
        controls();
    QWidget::setVisible(visible);
}

void OptionsPane::makeControls()
{
    // Frames as the pane was designed: the caption sits on the frame's top line.
    setStyleSheet(
        QStringLiteral("QGroupBox { border: 1px solid rgb(128, 128, 128); border-radius: 2px; margin-top: 5px; }"
                       "QGroupBox::title { subcontrol-origin: margin; left: 5px; padding: 0 2px; top: -1px; }"
                       "QRadioButton, QCheckBox { spacing: 2px; }"
                       "QRadioButton::indicator, QCheckBox::indicator { width: 11px; height: 11px; }"
                       "QRadioButton:disabled, QCheckBox:disabled, QLabel:disabled, QGroupBox:disabled,"
                       " QToolButton:disabled"
                       " { color: %1; }")
            .arg(artwork::disabledText().name()));

    m_controls.helpFrame = new QGroupBox(tr("Help Text"), this);
    m_controls.helpFrame->setObjectName(QStringLiteral("Frame1"));
    m_controls.helpFrame->setGeometry(twipsRect(255, 135, 1875, 480));
    m_controls.helpSwitchButtons[0] = new OptionButton(QStringLiteral("OptSet2(0)"), tr("On"), m_controls.helpFrame);
    m_controls.helpSwitchButtons[0]->setGeometry(twipsRect(90, 195, 510, 225));
    m_controls.helpSwitchButtons[1] = new OptionButton(QStringLiteral("OptSet2(1)"), tr("Off"), m_controls.helpFrame);
    m_controls.helpSwitchButtons[1]->setGeometry(twipsRect(840, 195, 510, 225));

    m_controls.gameStyleFrame = new QGroupBox(tr("Game Style"), this);
    m_controls.gameStyleFrame->setObjectName(QStringLiteral("fraGame"));
    m_controls.gameStyleFrame->setGeometry(twipsRect(255, 630, 1875, 795));
    m_controls.gameStyleButtons[0] =
        new OptionButton(QStringLiteral("OptSet4(0)"), tr("Mail"), m_controls.gameStyleFrame);
    m_controls.gameStyleButtons[0]->setGeometry(twipsRect(60, 240, 615, 255));
    m_controls.gameStyleButtons[1] =
        new OptionButton(QStringLiteral("OptSet4(1)"), tr("Local"), m_controls.gameStyleFrame);
    m_controls.gameStyleButtons[1]->setGeometry(twipsRect(840, 225, 735, 255));
    m_controls.gameStyleButtons[2] =
        new OptionButton(QStringLiteral("OptSet4(2)"), tr("Single Player"), m_controls.gameStyleFrame);
    m_controls.gameStyleButtons[2]->setGeometry(twipsRect(60, 510, 1275, 255));

    // The computer's level: no caption or place of the pane moves for it, so it sits as the
    // Account button does, a small flat button on a frame's top line: the Game Style frame's,
    // right of its caption. It opens for Single Player games only.
    m_controls.levelButton = new QToolButton(this);
    m_controls.levelButton->setObjectName(QStringLiteral("Btn_Level"));
    m_controls.levelButton->setToolTip(tr("How well the computer plays in Single Player"));
    m_controls.levelButton->setAutoRaise(true);
    m_controls.levelButton->setPopupMode(QToolButton::InstantPopup);
    m_controls.levelButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QFont levelFont = m_controls.levelButton->font();
    levelFont.setPointSizeF(6.75);
    m_controls.levelButton->setFont(levelFont);
    m_controls.levelButton->setGeometry(twipsRect(1230, 630, 885, 195));
    auto* levels = new QMenu(m_controls.levelButton);
    auto* levelGroup = new QActionGroup(levels);
    for (const QString& name : {tr("Classic"), tr("Sound"), tr("Strongest")}) {
        QAction* a = levels->addAction(name);
        a->setCheckable(true);
        levelGroup->addAction(a);
    }
    m_controls.levelButton->setMenu(levels);

    m_controls.sendFrame = new QGroupBox(tr("Send"), this);
    m_controls.sendFrame->setObjectName(QStringLiteral("Frame2"));
    m_controls.sendFrame->setGeometry(twipsRect(255, 1440, 1875, 465));
    m_controls.sendModeButtons[0] = new OptionButton(QStringLiteral("OptSet1(0)"), tr("Auto"), m_controls.sendFrame);
    m_controls.sendModeButtons[0]->setGeometry(twipsRect(105, 195, 630, 240));
    m_controls.sendModeButtons[1] = new OptionButton(QStringLiteral("OptSet1(1)"), tr("Manual"), m_controls.sendFrame);
    m_controls.sendModeButtons[1]->setGeometry(twipsRect(840, 195, 825, 240));

    // The player's own mail account: a small flat button on the Send frame's top edge, right of
    // its caption, so it stays reachable in every game style and covers no other control.
    m_controls.mailAccountButton = new QToolButton(this);
    m_controls.mailAccountButton->setObjectName(QStringLiteral("Btn_MailAccount"));
    m_controls.mailAccountButton->setText(tr("Account..."));
    m_controls.mailAccountButton->setToolTip(tr("Mail account: your address, servers and password"));
    m_controls.mailAccountButton->setAutoRaise(true);
    m_controls.mailAccountButton->setGeometry(twipsRect(1350, 1440, 765, 195));
    connect(m_controls.mailAccountButton, &QToolButton::clicked, this, &OptionsPane::mailAccountRequested);
    m_controls.mailingFrame = new QGroupBox(tr("Mailing Options:"), this);
    m_controls.mailingFrame->setObjectName(QStringLiteral("Frame3"));
    m_controls.mailingFrame->setGeometry(twipsRect(255, 1920, 1875, 1050));
    m_controls.scanBox = new QCheckBox(tr("Scan for return mail"), m_controls.mailingFrame);
    m_controls.scanBox->setObjectName(QStringLiteral("Chk_Scan"));
    // The longest caption of the pane: it may use the frame's whole inner width, a pixel
    // smaller, so that it reads in full.
    m_controls.scanBox->setGeometry(twipsRect(105, 210, 1755, 255));
    QFont scanFont = m_controls.scanBox->font();
    scanFont.setPointSizeF(6.75);
    m_controls.scanBox->setFont(scanFont);
    m_controls.scanBox->setEnabled(false);
    m_controls.sleepBox = new QCheckBox(tr("Sleep"), m_controls.mailingFrame);
    m_controls.sleepBox->setObjectName(QStringLiteral("Chk_Slp"));
    m_controls.sleepBox->setGeometry(twipsRect(105, 480, 735, 240));
    m_controls.sleepBox->setEnabled(false);
    m_controls.autoPopUpBox = new QCheckBox(tr("Auto Pop-up"), m_controls.mailingFrame);
    m_controls.autoPopUpBox->setObjectName(QStringLiteral("Chk_APop"));
    m_controls.autoPopUpBox->setGeometry(twipsRect(105, 735, 1215, 225));
    m_controls.autoPopUpBox->setEnabled(false);

    m_controls.addressCaption = new QLabel(tr("Opponent Address:"), this);
    m_controls.addressCaption->setObjectName(QStringLiteral("Label3"));
    m_controls.addressCaption->setGeometry(twipsRect(330, 3165, 1860, 225));
    m_controls.addressCaption->setEnabled(false);
    m_controls.opponentAddressEdit = new QLineEdit(this);
    m_controls.opponentAddressEdit->setObjectName(QStringLiteral("Txt_Email"));
    m_controls.opponentAddressEdit->setGeometry(twipsRect(360, 3450, 1740, 180));
    m_controls.opponentAddressEdit->setFrame(false);
    m_controls.opponentAddressEdit->setStyleSheet(
        QStringLiteral("QLineEdit { color: yellow; background: black; padding: 0; }"));
    m_controls.opponentAddressEdit->setEnabled(false);

    m_controls.aboutButton = new QLabel(this);
    m_controls.aboutButton->setObjectName(QStringLiteral("picAbout"));
    m_controls.aboutButton->setGeometry(twipsRect(1920, 2955, 240, 405));
    m_controls.aboutButton->setCursor(Qt::PointingHandCursor);
    // Its picture comes as the pane first shows.

    bindToModel();
}

void OptionsPane::bindToModel()
{
    using settings::GameStyle;
    using settings::HelpSwitch;
    using settings::SendMode;
    settings::OptionsModel& m = m_model;

    // A click chooses; unticking the chosen button from code takes the choice back, which may
    // leave a group with none chosen. The game style always has one: the one the program plays.
    for (size_t i = 0; i < 2; ++i) {
        const SendMode mode = i == 0 ? SendMode::Auto : SendMode::Manual;
        connect(m_controls.sendModeButtons[i], &QRadioButton::toggled, this, [&m, mode](bool on) {
            if (on)
                m.setSendMode(mode);
            else if (m.sendMode() == mode)
                m.setSendMode(SendMode::None);
        });
        const HelpSwitch help = i == 0 ? HelpSwitch::On : HelpSwitch::Off;
        connect(m_controls.helpSwitchButtons[i], &QRadioButton::toggled, this, [&m, help](bool on) {
            if (on)
                m.setHelpSwitch(help);
            else if (m.helpSwitch() == help)
                m.setHelpSwitch(HelpSwitch::None);
        });
    }
    for (size_t i = 0; i < 3; ++i) {
        const GameStyle style = settings::OptionsModel::styleFor(static_cast<int>(i));
        connect(m_controls.gameStyleButtons[i], &QRadioButton::toggled, this, [this, &m, style](bool on) {
            if (on)
                m.setGameStyle(style);
            else
                showModel();
        });
    }
    connect(m_controls.scanBox, &QCheckBox::toggled, &m, &settings::OptionsModel::setScan);
    connect(m_controls.sleepBox, &QCheckBox::toggled, &m, &settings::OptionsModel::setSleep);
    connect(m_controls.autoPopUpBox, &QCheckBox::toggled, &m, &settings::OptionsModel::setAutoPopup);
    connect(m_controls.opponentAddressEdit, &QLineEdit::textChanged, &m, &settings::OptionsModel::setOpponentAddress);
    // A level picked is kept at once: the pane's close and the exit write only their own values.
    const QList<QAction*> levelActions = m_controls.levelButton->menu()->actions();
    for (int i = 0; i < levelActions.size(); ++i) {
        connect(levelActions[i], &QAction::triggered, this, [this, &m, i] {
            const auto level = static_cast<settings::ComputerLevel>(i);
            m.setComputerLevel(level);
            m_session.settingsStore().writeComputerLevel(level);
        });
    }
    connect(&m, &settings::OptionsModel::computerLevelChanged, this, &OptionsPane::showModel);

    // A change of the model, whoever made it, runs the handler a click on the pane runs.
    connect(&m, &settings::OptionsModel::sendModeChanged, this, [this](SendMode mode) {
        showModel();
        if (mode != SendMode::None)
            emit sendModeClicked(mode == SendMode::Auto ? 0 : 1);
    });
    connect(&m, &settings::OptionsModel::helpSwitchChanged, this, [this](HelpSwitch help) {
        showModel();
        if (help != HelpSwitch::None)
            emit helpSwitchClicked(help == HelpSwitch::On ? 0 : 1);
    });
    connect(&m, &settings::OptionsModel::gameStyleChanged, this, [this](GameStyle style) {
        showModel();
        emit gameStyleClicked(static_cast<int>(style));
    });
    connect(&m, &settings::OptionsModel::scanChanged, this, [this] {
        showModel();
        emit scanClicked();
    });
    connect(&m, &settings::OptionsModel::sleepChanged, this, &OptionsPane::showModel);
    connect(&m, &settings::OptionsModel::autoPopupChanged, this, &OptionsPane::showModel);
    connect(&m, &settings::OptionsModel::opponentAddressChanged, this, [this](const QString& address) {
        if (m_controls.opponentAddressEdit->text() != address)
            m_controls.opponentAddressEdit->setText(address);
    });

    // The handlers look at the model, not at who changed it.
    connect(this, &OptionsPane::gameStyleClicked, this, &OptionsPane::gameStyleChange);
    connect(this, &OptionsPane::sendModeClicked, this, &OptionsPane::sendModeChange);
    connect(this, &OptionsPane::scanClicked, this, &OptionsPane::scanChange);
    // The controls open and shut as the options stand, by the rules start-up applies to them.
    showModel();
    m_controls.opponentAddressEdit->setText(m.opponentAddress());
    gameStyleChange();
    scanChange();
}

void OptionsPane::showModel()
{
    using settings::GameStyle;
    using settings::HelpSwitch;
    using settings::SendMode;
    const auto tick = [](QAbstractButton* button, bool on) {
        const QSignalBlocker quiet(button);
        button->setChecked(on);
    };
    tick(m_controls.sendModeButtons[0], m_model.sendMode() == SendMode::Auto);
    tick(m_controls.sendModeButtons[1], m_model.sendMode() == SendMode::Manual);
    tick(m_controls.helpSwitchButtons[0], m_model.helpSwitch() == HelpSwitch::On);
    tick(m_controls.helpSwitchButtons[1], m_model.helpSwitch() == HelpSwitch::Off);
    for (size_t i = 0; i < 3; ++i)
        tick(m_controls.gameStyleButtons[i],
             m_model.gameStyle() == settings::OptionsModel::styleFor(static_cast<int>(i)));
    tick(m_controls.scanBox, m_model.scan());
    tick(m_controls.sleepBox, m_model.sleep());
    tick(m_controls.autoPopUpBox, m_model.autoPopup());
    QAction* level = m_controls.levelButton->menu()->actions().at(static_cast<int>(m_model.computerLevel()));
    level->setChecked(true);
    m_controls.levelButton->setText(level->text());
    m_controls.levelButton->setEnabled(m_model.gameStyle() == GameStyle::SinglePlayer);
}

void OptionsPane::paintEvent(QPaintEvent*)
{
    // Drawn again only for a screen of another scale.
    static QPixmap background;
    if (background.isNull() || background.devicePixelRatio() != devicePixelRatioF())
        background = artwork::optionsBackground(devicePixelRatioF());
    QPainter(this).drawPixmap(0, 0, background);
}

void OptionsPane::showEvent(QShowEvent* event)
{
    // What only a shown pane needs waits for its first showing: measuring the captions polishes
    // the controls, and the about button's picture takes a font of its own.
    if (!m_shownBefore) {
        m_shownBefore = true;
        if (m_controls.aboutButton->pixmap().isNull())
            m_controls.aboutButton->setPixmap(aboutFrame(m_aboutAnimation.frame));
        // This desktop's font runs wider than the one the pane was designed with: a caption
        // that does not fit widens its button, within its frame.
        for (QWidget* w : std::initializer_list<QWidget*>{m_controls.gameStyleButtons[2], m_controls.scanBox,
                                                          m_controls.autoPopUpBox, m_controls.sendModeButtons[1]}) {
            const int room = w->parentWidget()->width() - w->x() - 3;
            w->resize(std::clamp(w->sizeHint().width(), w->width(), std::max(w->width(), room)), w->height());
        }
        // The level and the account buttons start where their frame's caption ends and keep to
        // the frame; the account button takes the room its caption needs, up to the caption.
        const auto onTopLine = [](QToolButton* button, const QGroupBox* frame, bool fitCaption) {
            const int captionEnd = frame->x() + 7 + frame->fontMetrics().horizontalAdvance(frame->title()) + 4;
            const int right = frame->geometry().right() - 2;
            int left = std::max(button->x(), captionEnd);
            if (fitCaption)
                left = std::max(captionEnd, std::min(left, right - button->sizeHint().width()));
            button->setGeometry(left, button->y(), right - left, button->height());
            button->raise();
        };
        onTopLine(m_controls.levelButton, m_controls.gameStyleFrame, false);
        onTopLine(m_controls.mailAccountButton, m_controls.sendFrame, true);
    }
    QWidget::showEvent(event);
}

const QPixmap& OptionsPane::aboutFrame(int i) const
{
    QPixmap& frame = m_aboutFrames.at(static_cast<size_t>(i));
    if (frame.isNull())
        frame = aboutPicture(i);
    return frame;
}

void OptionsPane::place()
{
    // Overlaps the main window's right edge by 120 twips.
    const QRect main = m_mainWindow.frameGeometry();
    moveInsideScreen(*this, QPoint(main.left() + main.width() - px(120), main.top()));
}

void OptionsPane::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        place();
    QWidget::changeEvent(event);
}

void OptionsPane::toggle()
{
    if (!m_open)
        openAction();
    else
        closeAction();
}

void OptionsPane::openAction()
{
    if (isHidden())
        setVisible(true);
    m_open = true;
    const QRect main = m_mainWindow.frameGeometry();
    moveInsideScreen(*this, QPoint(main.left() + main.width(), main.top()));
    QLabel* strip = &m_optionsStrip;
    // The strip shows only with the pane: its picture is drawn when the pane first opens.
    if (strip->pixmap().isNull())
        strip->setPixmap(artwork::optionsBackground(strip->devicePixelRatioF()));
    strip->show();
    // Repairs a group left empty by start-up: help gets "Off"; with help "On", sending "Auto".
    if (!m_model.helpOn())
        m_model.setHelpSwitch(settings::HelpSwitch::Off);
    else if (m_model.sendMode() != settings::SendMode::Manual)
        m_model.setSendMode(settings::SendMode::Auto);
    m_controls.scanBox->setEnabled(m_model.isMailGame());
    const bool scan = m_model.scan() && m_model.isMailGame();
    m_controls.sleepBox->setEnabled(scan);
    m_controls.autoPopUpBox->setEnabled(scan);
    startAboutAnimation();
    show();
    raise();
    place();
}

void OptionsPane::closeAction()
{
    // The store's answers are not looked at: a write that does not take keeps the old value.
    m_session.model().setStyle(static_cast<game::GameStyle>(m_model.gameStyle()));
    m_controls.scanBox->setEnabled(m_model.isMailGame());
    m_session.settingsStore().writePaneClose(m_model);
    hide();
    m_optionsStrip.hide();
    m_open = false;
    startAboutAnimation();
}

void OptionsPane::gameStyleChange()
{
    if (!m_model.isMailGame()) {
        for (QWidget* w : std::initializer_list<QWidget*>{
                 m_controls.mailingFrame, m_controls.sendFrame, m_controls.scanBox, m_controls.sleepBox,
                 m_controls.autoPopUpBox, m_controls.sendModeButtons[1], m_controls.sendModeButtons[0],
                 m_controls.opponentAddressEdit, m_controls.addressCaption})
            w->setEnabled(false);
    } else {
        m_controls.mailingFrame->setEnabled(true);
        m_controls.sendFrame->setEnabled(true);
        m_controls.scanBox->setEnabled(true);
        if (m_model.scan()) {
            m_controls.sleepBox->setEnabled(true);
            m_controls.autoPopUpBox->setEnabled(true);
        }
        m_controls.sendModeButtons[1]->setEnabled(true);
        m_controls.sendModeButtons[0]->setEnabled(true);
        if (m_model.autoMail()) {
            m_controls.opponentAddressEdit->setEnabled(true);
            m_controls.addressCaption->setEnabled(true);
        }
    }
}

void OptionsPane::sendModeChange(int index)
{
    m_controls.opponentAddressEdit->setEnabled(index == 0);
    m_controls.addressCaption->setEnabled(index == 0);
}

void OptionsPane::scanChange()
{
    // Made later, the controls take the options as they then stand.
    if (!m_controlsMade)
        return;
    const bool scan = m_model.scan();
    m_controls.sleepBox->setEnabled(scan);
    m_controls.autoPopUpBox->setEnabled(scan);
}

void OptionsPane::startAboutAnimation()
{
    // Opening and closing both switch it on, and start its count again.
    m_aboutAnimating = true;
    m_aboutTimer->start(kAboutInterval);
}

void OptionsPane::stopAboutAnimation()
{
    m_aboutAnimating = false;
    m_aboutTimer->stop();
}

void OptionsPane::aboutTick()
{
    if (!m_aboutAnimating || !m_controlsMade)
        return;
    m_controls.aboutButton->setPixmap(aboutFrame(m_aboutAnimation.tick()));
}

}  // namespace kestrin::window
