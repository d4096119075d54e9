/*
 * Builds the frameless game window with its controls, and turns their signals into calls on the
 * model, the options and the game handlers. The constructor sets the look first, then makes the
 * controls, and only then the helper objects that are handed the window. After that a click on the
 * board passes through Blue_Click to MakeMove, while text typed as a message goes straight to the
 * model. The save path lives in its text box, and the last help code in the window's own tag.
 */
#include "window/app/TheGame.h"
#include "window/dialogs/PlainText.h"
#include "window/dialogs/ByteLimitValidator.h"

#include "window/board/Artwork.h"
#include "window/board/BoardView.h"
#include "window/tray/IconHolder.h"
#include "window/tray/IconTray.h"
#include "window/tray/IntervalTimer.h"
#include "window/dialogs/LclNewGame.h"
#include "window/dialogs/NewGame.h"
#include "window/dialogs/NewGame2.h"
#include "window/board/NewGames.h"
#include "window/dialogs/QtPrompt.h"
#include "window/app/Tags.h"
#include "window/options/TheOptions.h"
#include "window/app/Twips.h"
#include "window/app/WindowUtilities.h"
#include "window/scan/GameReplyScan.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>

namespace kestrin::window {
namespace {

constexpr int kMaxMessageBytes = 126;   // what a record of the game file holds

QLabel* label(const QString& name, const QString& text, const QRect& where, QWidget* parent)
{
    auto* l = new QLabel(parent);
    // Names and messages come from game files: shown exactly as typed, never as markup.
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    l->setObjectName(name);
    l->setGeometry(where);
    return l;
}

// The template supplies the semicolon after %1, so callers pass plain style declarations without a
// closing one, as in "color: yellow; background: black".
QLineEdit* textBox(const QString& name, const QRect& where, const QString& colors, QWidget* parent)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setGeometry(where);
    box->setFrame(false);
    box->setStyleSheet(QStringLiteral("QLineEdit { %1; padding: 0 2px; }").arg(colors));
    return box;
}

QPushButton* button(const QString& name, const QString& caption, const QRect& where, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setGeometry(where);
    return b;
}

}  // namespace

// A frameless window has no title bar to drag or close it by, so the window carries its own exit
// button and move strip.
TheGame::TheGame(std::unique_ptr<Prompt> prompt)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint), m_prompt(std::move(prompt))
{
    // Tests the member, not the parameter, which is already moved from here; past this point
    // m_prompt is set even when the caller passed null.
    if (!m_prompt)
        m_prompt = std::make_unique<QtPrompt>(this);
    setObjectName(QStringLiteral("TheGame"));
    setWindowTitle(QStringLiteral("Kestrin'"));
    setWindowIcon(programIcon());
    setFixedSize(px(7260), px(5520));
    setTag(this, QString());
    // Must come before buildControls(), which copies font() to make its bold and underlined
    // variants.
    setFont(artwork::panelFont());
    setPalette(artwork::panelPalette());

    m_icoTry = new IconTray(this);
    m_iconHolder = std::make_unique<IconHolder>();
    buildControls();
    // These objects are handed the window, so they come after buildControls() has filled the
    // control pointers. As members they are destroyed before the QWidget base deletes the
    // remaining child widgets.
    m_options = std::make_unique<TheOptions>(*this);
    m_newGame2 = std::make_unique<NewGame2>(this);
    m_lclNewGame = std::make_unique<LclNewGame>(*this);
    m_newGame = std::make_unique<NewGame>(*this);
    connectPlay(*this);
    connectDesktop(*this);
    m_replyScan = std::make_unique<scan::GameReplyScan>(*this);
}

// Defined where the full types are included, since a unique_ptr must see the complete type to
// delete it.
TheGame::~TheGame() = default;

// Dereferences m_replyScan, which the constructor makes last: nothing called from connectPlay() or
// connectDesktop() may use this during construction.
scan::ReplyScan& TheGame::replyScan() const { return m_replyScan->flow(); }

// Order matters: Qt stacks a later sibling above an earlier one, so the board has to be the first
// child made. Every widget gets the window as its parent, which then owns it.
void TheGame::buildControls()
{
    // The board lies under every other control of the window and paints the game.
    m_board = new BoardView(m_model, this);
    connect(m_board, &BoardView::cellClicked, this, &TheGame::Blue_Click);
    connect(m_board, &BoardView::markerMoved, this, &TheGame::Blue_MouseMove);

    m_image1 = label(QStringLiteral("Image1"), QString(), twipsRect(5820, 2475, 420, 420), this);

    const QString grey = QStringLiteral("background: rgb(192, 192, 192); color: black;");
    QFont bold = font();
    bold.setBold(true);
    m_lblTurn = label(QStringLiteral("Lbl_Turn"), QStringLiteral("Turn# 1"), twipsRect(4950, 2040, 2175, 210), this);
    m_lblTurn->setAlignment(Qt::AlignCenter);
    m_lblTurn->setFont(bold);
    m_lblTurn->setStyleSheet(grey);
    m_lblTurn->hide();
    m_lblPlayer = label(QStringLiteral("Lbl_Player"), QStringLiteral("It is Player 1s' turn"),
                        twipsRect(4935, 3000, 2190, 360), this);
    m_lblPlayer->setAlignment(Qt::AlignCenter);
    m_lblPlayer->setFont(bold);
    m_lblPlayer->setStyleSheet(grey);
    m_lblPlayer->hide();
    m_label1 = label(QStringLiteral("Label1"), QStringLiteral("The first player to get 5 in a row wins."),
                     twipsRect(5115, 3360, 1905, 405), this);
    m_label1->setWordWrap(true);
    m_label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_label1->setStyleSheet(grey);

    m_label2 = label(QStringLiteral("Label2"), QStringLiteral("for Linux  by Ambrel"),
                     twipsRect(4965, 1425, 2145, 210), this);
    m_label2->setAlignment(Qt::AlignCenter);
    m_lblVer = label(QStringLiteral("lbl_Ver"), QString(), twipsRect(4965, 1635, 2145, 210), this);
    m_lblVer->setAlignment(Qt::AlignCenter);
    for (QLabel* l : {m_label2, m_lblVer})
        l->setStyleSheet(QStringLiteral("color: black; background: transparent;"));

    // A QLabel dressed as a link. It has no clicked signal, so a press on it has to be caught as a
    // mouse event.
    m_lblSleep = label(QStringLiteral("lblSleep"), QStringLiteral("Sleep"), twipsRect(6645, 3555, 450, 210), this);
    QFont link = font();
    link.setUnderline(true);
    m_lblSleep->setFont(link);
    m_lblSleep->setStyleSheet(QStringLiteral("color: rgb(0, 0, 255); background: transparent;"));
    m_lblSleep->setCursor(Qt::PointingHandCursor);
    m_lblSleep->hide();

    m_txtOpp = textBox(QStringLiteral("Txt_Opp"), twipsRect(135, 4935, 6990, 225),
                       QStringLiteral("color: rgb(255, 0, 0); background: black"), this);
    m_txtOpp->setReadOnly(true);
    m_txtOpp->setText(QStringLiteral("If you wish to send your opponent a message, type it below."));
    // The validator below holds back typed text only. QLineEdit::setText() is not stopped by it,
    // so code that fills this box must keep within the limit itself.
    m_txtYou = textBox(QStringLiteral("Txt_You"), twipsRect(120, 5220, 7005, 210),
                       QStringLiteral("color: rgb(80, 80, 255); background: black"), this);
    // The message travels in one record of the game file: stop taking text when it is full.
    m_txtYou->setValidator(new ByteLimitValidator(kMaxMessageBytes, m_txtYou));
    // The message goes with the next move.
    connect(m_txtYou, &QLineEdit::textChanged, &m_model, &game::GameModel::setOutgoingMessage);
    m_txtFilePath = textBox(QStringLiteral("Txt_FilePath"), twipsRect(5010, 3870, 1800, 225),
                            QStringLiteral("color: yellow; background: black"), this);
    // textChanged also fires for text set from code, unlike textEdited, so the tip follows a path
    // chosen by the program too. Qt may take a tool tip for rich text, hence the detour through
    // plainToolTip().
    connect(m_txtFilePath, &QLineEdit::textChanged, m_txtFilePath,
            [this](const QString& path) { m_txtFilePath->setToolTip(plainToolTip(path)); });
    // Set after the connection above, so that the first path gets its tool tip as well.
    m_txtFilePath->setText(defaultSavePath());

    m_btnExit = button(QStringLiteral("Btn_Exit"), QStringLiteral("E&xit"), twipsRect(6135, 420, 915, 465), this);
    m_btnNew = button(QStringLiteral("Btn_New"), QStringLiteral("&New"), twipsRect(6105, 4200, 945, 465), this);
    m_btnLoadGame =
        button(QStringLiteral("Btn_LoadGame"), QStringLiteral("&Load"), twipsRect(5040, 4200, 930, 465), this);
    m_btnOptions =
        button(QStringLiteral("Btn_Options"), QStringLiteral("&Options"), twipsRect(4995, 435, 960, 450), this);
    m_btnBrowse = button(QStringLiteral("btnBrowse"), QStringLiteral("..."), twipsRect(6810, 3870, 255, 225), this);
    m_btnBrowse->setToolTip(QStringLiteral("Browse for save file"));
    // press() calls these same three reactions directly; a change to one of these connections must
    // be repeated there.
    connect(m_btnLoadGame, &QPushButton::clicked, this, &TheGame::Btn_LoadGame_Click);
    connect(m_btnOptions, &QPushButton::clicked, this, [this] { m_options->toggle(); });
    connect(m_btnExit, &QPushButton::clicked, this, &TheGame::Btn_Exit_Click);

    m_pctMove = label(QStringLiteral("pctMove"), QString(), twipsRect(4965, 165, 2115, 105), this);
    m_pctMove->setCursor(Qt::SizeAllCursor);

    // In twips the strip runs from 5430 to 5670 while the window ends at 5520, so only its top 90
    // are visible when it is shown.
    m_picHlp = label(QStringLiteral("Pic_Hlp"), QString(), twipsRect(0, 5430, 7245, 240), this);
    m_picHlp->setPixmap(artwork::helpStrip());
    m_picHlp->hide();
    // Reaches from 7140 to 9450 twips across a window 7260 wide: as a child it is clipped to its
    // left 120.
    m_picOpt = label(QStringLiteral("Pic_Opt"), QString(), twipsRect(7140, 0, 2310, 3270), this);
    m_picOpt->setPixmap(artwork::optionsBackground());
    m_picOpt->hide();

    m_timSlp = new IntervalTimer(QStringLiteral("Tim_Slp"), 0, true, this);
    m_timSlpIco = new IntervalTimer(QStringLiteral("Tim_SlpIco"), 0, true, this);
    m_timWaitIco = new IntervalTimer(QStringLiteral("Tim_WaitIco"), 0, true, this);
    connect(m_timSlpIco, &IntervalTimer::timeout, this, &TheGame::Tim_SlpIco_Timer);
    connect(m_timWaitIco, &IntervalTimer::timeout, this, &TheGame::Tim_WaitIco_Timer);
}

// The reported documents folder may be empty or not exist on disk; the home folder then takes its
// place. Only a path is built here, no file is created.
QString TheGame::defaultSavePath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    return QDir(folder).filePath(QStringLiteral("Kestrin.kgm"));
}

// The window's tag is the sole store for the code; the constructor starts it out empty, and an
// empty string means no help code is set.
QString TheGame::LastHelpCode() const { return tag(this); }
void TheGame::setLastHelpCode(const QString& code) { setTag(this, code); }
void TheGame::press(QPushButton* b)
{
    // A button pressed from code reacts while its own Enabled flag is set, even if the window
    // that holds it is disabled for the moment; a disabled button does not react.
    if (!isOwnEnabled(b))
        return;
    // click() does nothing on a button disabled through its window, so these reactions are called
    // directly. That way clicked is not emitted, and anything else connected to the signal does
    // not run.
    if (b == m_btnLoadGame)
        Btn_LoadGame_Click();
    else if (b == m_btnOptions)
        m_options->toggle();
    else if (b == m_btnExit)
        Btn_Exit_Click();
    else
        b->click();
}

// The cell number is ignored, since any move has the same effect. The help form may not exist yet,
// hence the null test.
void TheGame::Blue_MouseMove(int)
{
    // Moving to another cell puts the context help away.
    if (m_helpForm)
        m_helpForm->hide();
    // Done even without a help form, so the strip and the remembered code are reset together.
    m_picHlp->hide();
    setLastHelpCode(QString());
}

void TheGame::Blue_Click(int index)
{
    // Cells count from 0 to kCellCount - 1. An index such as -1 is dropped before the tray flag
    // changes, and the check also precedes the narrowing to int16_t.
    if (index < 0 || index >= game::kCellCount)
        return;
    // Set before the move, so whatever MakeMove() runs already finds the flag set.
    m_icoTry->setTrayFlag(true);
    MakeMove(static_cast<int16_t>(index));
}

void TheGame::invalidFileMessage()
{
    // Names the path in the box at this moment, so a caller must report the failure before putting
    // another path there.
    m_prompt->message(game::GameModel::invalidFileText(m_txtFilePath->text()));
}

}  // namespace kestrin::window
