/*
 * Builds the main game window and holds what the rest of the game works on: the controls, the
 * dialogs, the background picture and the board. Part of the game's state lives in widget tags,
 * such as the code of each cell and the game status, and the accessors here read and write it. A
 * click on a cell passes through Blue_Click to MakeMove, while mouse movement only shifts the
 * marker. The background is a pixmap painted under the child widgets, and it is replaced as play
 * goes on.
 */
#include "window/TheGame.h"
#include "window/PlainText.h"
#include "window/ByteLimitValidator.h"

#include "window/Artwork.h"
#include "window/IconHolder.h"
#include "window/IconTray.h"
#include "window/ImageControl.h"
#include "window/IntervalTimer.h"
#include "window/LclNewGame.h"
#include "window/NewGame.h"
#include "window/NewGame2.h"
#include "window/NewGames.h"
#include "window/QtPrompt.h"
#include "window/Shapes.h"
#include "window/Tags.h"
#include "window/TheOptions.h"
#include "window/Twips.h"
#include "window/WindowUtilities.h"
#include "window/scan/GameReplyScan.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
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

// The colors text goes into the style sheet as it is and must not end in a semicolon, since the
// template adds one.
QLineEdit* textBox(const QString& name, const QRect& where, const QString& colors, QWidget* parent)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setGeometry(where);
    box->setFrame(false);
    box->setStyleSheet(QStringLiteral("QLineEdit { %1; padding: 0 2px; }").arg(colors));
    return box;
}

// An ampersand in the caption makes the next letter the keyboard shortcut, so "E&xit" answers to
// Alt+X.
QPushButton* button(const QString& name, const QString& caption, const QRect& where, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setGeometry(where);
    return b;
}

}  // namespace

// The order of the steps matters. Font and size come before buildControls, which derives its bold
// and underlined fonts from font() and creates a LineShape that copies the window's size. The
// dialogs come after the controls, and connectPlay after the dialogs, because it reaches into
// newGame2() straight away. A null prompt is replaced by a QtPrompt with this window as its
// parent.
TheGame::TheGame(std::unique_ptr<Prompt> prompt)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint), m_prompt(std::move(prompt))
{
    if (!m_prompt)
        m_prompt = std::make_unique<QtPrompt>(this);
    setObjectName(QStringLiteral("TheGame"));
    setWindowTitle(QStringLiteral("Kestrin'"));
    setWindowIcon(programIcon());
    setFixedSize(px(7260), px(5520));
    setTag(this, QString());
    setFont(artwork::panelFont());
    setPalette(artwork::panelPalette());

    m_icoTry = new IconTray(this);
    m_iconHolder = std::make_unique<IconHolder>();
    buildControls();
    m_options = std::make_unique<TheOptions>(*this);
    m_newGame2 = std::make_unique<NewGame2>(this);
    m_lclNewGame = std::make_unique<LclNewGame>(*this);
    m_newGame = std::make_unique<NewGame>(*this);
    connectPlay(*this);
    connectDesktop(*this);
    // The first background is the clean board, so buildControls must already have filled
    // m_picRestore.
    m_background = m_picRestore->pixmap();
    m_replyScan = std::make_unique<scan::GameReplyScan>(*this);
}

// Defaulted here, where the headers of the owned types are included: a unique_ptr needs the
// complete type to delete its object.
TheGame::~TheGame() = default;

// Valid only once the constructor has finished, because m_replyScan is the last member it creates.
scan::ReplyScan& TheGame::replyScan() const { return m_replyScan->flow(); }

// Creates the controls as children of the window, so Qt deletes them and the members are plain
// pointers. Siblings created later lie above earlier ones, which makes the order of creation the
// stacking order until something is raised. Positions are in twips, 15 to a pixel.
void TheGame::buildControls()
{
    // The clean board, kept hidden to restore the background from.
    m_picRestore = new QLabel(this);
    m_picRestore->setObjectName(QStringLiteral("picRestore"));
    m_picRestore->setGeometry(twipsRect(7095, 5190, 7275, 5550));
    m_picRestore->setPixmap(artwork::boardBackground());
    m_picRestore->hide();

    // The stone templates; their pictures are copied into the cells.
    m_red[0] = new ImageControl(QStringLiteral("Red"), 0, this);
    m_red[0]->setGeometry(twipsRect(5835, 2490, 390, 390));
    m_red[0]->setPixmap(artwork::stone(1, false));
    m_red[1] = new ImageControl(QStringLiteral("Red"), 1, this);
    m_red[1]->setGeometry(twipsRect(7365, 2175, 390, 390));
    m_red[1]->setPixmap(artwork::stone(1, true));
    m_blue[100] = new ImageControl(QStringLiteral("Blue"), 100, this);
    // Exactly the same rectangle as Red 0: whichever of the two is raised hides the other and
    // shows whose turn it is. boardReset raises Red 0, acceptInvitation raises Blue 100.
    m_blue[100]->setGeometry(twipsRect(5835, 2490, 390, 390));
    m_blue[100]->setPixmap(artwork::stone(2, false));
    m_blue[101] = new ImageControl(QStringLiteral("Blue"), 101, this);
    m_blue[101]->setGeometry(twipsRect(7380, 1695, 390, 390));
    m_blue[101]->setPixmap(artwork::stone(2, true));
    // Gets no picture here; clearCells copies from it to take the stone out of a cell.
    m_gray = new ImageControl(QStringLiteral("Gray"), this);
    m_gray->setGeometry(twipsRect(420, 5985, 390, 390));
    for (ImageControl* t : {m_red[0], m_red[1], m_blue[100], m_blue[101], m_gray})
        t->hide();
    m_red[1]->setEnabled(false);
    m_blue[101]->setEnabled(false);

    // The cells: 32 by 32 pixels from (5, 8), row by row; disabled until there is a game.
    for (int i = 0; i < game::kCellCount; ++i) {
        auto* cell = new ImageControl(QStringLiteral("Blue"), i, this);
        // Ten cells to a row. Cell 37 is column 7 of row 3: x is 75 + 480 * 7 = 3435 twips, or 229
        // pixels, and y is 120 + 480 * 3 = 1560 twips, or 104 pixels.
        cell->setGeometry(twipsRect(75 + 480 * (i % 10), 120 + 480 * (i / 10), 480, 480));
        cell->setEnabled(false);
        setTag(cell, QString());
        connect(cell, &ImageControl::clicked, this, &TheGame::Blue_Click);
        connect(cell, &ImageControl::mouseMoved, this, &TheGame::Blue_MouseMove);
        // The cells share m_blue with the templates at 100 and 101, so kCellCount must not go
        // above 100 or cells would overwrite them.
        m_blue[static_cast<size_t>(i)] = cell;
    }
    connect(m_blue[100], &ImageControl::clicked, this, &TheGame::Blue_Click);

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
    m_txtYou = textBox(QStringLiteral("Txt_You"), twipsRect(120, 5220, 7005, 210),
                       QStringLiteral("color: rgb(80, 80, 255); background: black"), this);
    // The message travels in one record of the game file: stop taking text when it is full.
    m_txtYou->setValidator(new ByteLimitValidator(kMaxMessageBytes, m_txtYou));
    m_txtFilePath = textBox(QStringLiteral("Txt_FilePath"), twipsRect(5010, 3870, 1800, 225),
                            QStringLiteral("color: yellow; background: black"), this);
    // Connected before the default path is set below, so that the first text also reaches the tool
    // tip.
    connect(m_txtFilePath, &QLineEdit::textChanged, m_txtFilePath,
            [this](const QString& path) { m_txtFilePath->setToolTip(plainToolTip(path)); });
    m_txtFilePath->setText(defaultSavePath());

    m_btnExit = button(QStringLiteral("Btn_Exit"), QStringLiteral("E&xit"), twipsRect(6135, 420, 915, 465), this);
    m_btnNew = button(QStringLiteral("Btn_New"), QStringLiteral("&New"), twipsRect(6105, 4200, 945, 465), this);
    m_btnLoadGame =
        button(QStringLiteral("Btn_LoadGame"), QStringLiteral("&Load"), twipsRect(5040, 4200, 930, 465), this);
    // This tag holds the game status, not anything about the button, so it starts out empty like a
    // game without a result.
    setTag(m_btnLoadGame, QString());
    m_btnOptions =
        button(QStringLiteral("Btn_Options"), QStringLiteral("&Options"), twipsRect(4995, 435, 960, 450), this);
    m_btnBrowse = button(QStringLiteral("btnBrowse"), QStringLiteral("..."), twipsRect(6810, 3870, 255, 225), this);
    m_btnBrowse->setToolTip(QStringLiteral("Browse for save file"));
    connect(m_btnLoadGame, &QPushButton::clicked, this, &TheGame::Btn_LoadGame_Click);
    connect(m_btnOptions, &QPushButton::clicked, this, [this] { m_options->toggle(); });
    connect(m_btnExit, &QPushButton::clicked, this, &TheGame::Btn_Exit_Click);

    m_pctMove = label(QStringLiteral("pctMove"), QString(), twipsRect(4965, 165, 2115, 105), this);
    m_pctMove->setCursor(Qt::SizeAllCursor);

    m_picHlp = label(QStringLiteral("Pic_Hlp"), QString(), twipsRect(0, 5430, 7245, 240), this);
    m_picHlp->setPixmap(artwork::helpStrip());
    m_picHlp->hide();
    m_picOpt = label(QStringLiteral("Pic_Opt"), QString(), twipsRect(7140, 0, 2310, 3270), this);
    m_picOpt->setPixmap(artwork::optionsBackground());
    m_picOpt->hide();

    // Above the cells: the win line, then the hover marker.
    m_line1 = new LineShape(QStringLiteral("Line1"), QColor(255, 255, 0), 3, this);
    m_line1->hide();
    m_marker = new CircleShape(QStringLiteral("Marker"), QColor(255, 255, 0), 3, this);
    // The offset of 4 has to match the one in Blue_MouseMove, which compares positions to tell
    // whether the marker is already on the cell.
    m_marker->setGeometry(m_blue[0]->x() - 4, m_blue[0]->y() - 4, px(495), px(495));
    m_marker->hide();

    m_timSlp = new IntervalTimer(QStringLiteral("Tim_Slp"), 0, true, this);
    m_timSlpIco = new IntervalTimer(QStringLiteral("Tim_SlpIco"), 0, true, this);
    m_timWaitIco = new IntervalTimer(QStringLiteral("Tim_WaitIco"), 0, true, this);
    connect(m_timSlpIco, &IntervalTimer::Timer, this, &TheGame::Tim_SlpIco_Timer);
    connect(m_timWaitIco, &IntervalTimer::Timer, this, &TheGame::Tim_WaitIco_Timer);
}

// Gives only a suggestion and creates no file. The home folder stands in when the system names no
// documents folder or names one that does not exist.
QString TheGame::defaultSavePath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    return QDir(folder).filePath(QStringLiteral("Kestrin.kgm"));
}

// The status is kept in the Load button's tag, so other code must not use that tag for anything
// else.
QString TheGame::GameStatus() const { return tag(m_btnLoadGame); }
void TheGame::setGameStatus(const QString& status) { setTag(m_btnLoadGame, status); }
QString TheGame::LastHelpCode() const { return tag(this); }
void TheGame::setLastHelpCode(const QString& code) { setTag(this, code); }
// An empty code means a free cell; MakeMove writes "10" for a stone of player 1 and "20" for one
// of player 2. Blue(i) also reaches the templates, so callers stay below kCellCount.
QString TheGame::cellCode(int i) const { return tag(Blue(i)); }
void TheGame::setCellCode(int i, const QString& code) { setTag(Blue(i), code); }

game::Cells TheGame::cells() const
{
    game::Cells out;
    for (int i = 0; i < game::kCellCount; ++i)
        out[static_cast<size_t>(i)] = cellCode(i).toStdString();
    return out;
}

// Rebuilt from the cell codes on each call, so there is no second copy of the board to keep in
// step with the tags.
game::Board TheGame::board() const
{
    return game::boardFromCells(cells()).board;
}

void TheGame::setBackground(const QPixmap& picture)
{
    m_background = picture;
    // Only schedules a repaint; the new picture appears once events are processed.
    update();
}

void TheGame::paintEvent(QPaintEvent*)
{
    // Drawn unscaled from the top left corner, which suits a window of fixed size. The child
    // widgets paint over it.
    QPainter(this).drawPixmap(0, 0, m_background);
}

void TheGame::press(QPushButton* b)
{
    // A button pressed from code reacts while its own Enabled flag is set, even if the window
    // that holds it is disabled for the moment; a disabled button does not react.
    if (!isOwnEnabled(b))
        return;
    // click() does nothing while the window is disabled, so these three handlers are called
    // directly. They must stay the same as the ones connected in buildControls, and clicked() is
    // not emitted on this path. Other buttons go through click() and so still need an enabled
    // window.
    if (b == m_btnLoadGame)
        Btn_LoadGame_Click();
    else if (b == m_btnOptions)
        m_options->toggle();
    else if (b == m_btnExit)
        Btn_Exit_Click();
    else
        b->click();
}

// Moves the marker but never shows it: MakeMove reads its visibility as leave to move, so showing
// it here would let a player move out of turn.
void TheGame::Blue_MouseMove(int index)
{
    if (index < 0 || index >= game::kCellCount)
        return;
    ImageControl* cell = Blue(index);
    const QPoint at(cell->x() - 4, cell->y() - 4);
    // Further movement within the same cell ends here, so the help stays open until the mouse
    // reaches another cell.
    if (m_marker->pos() == at)
        return;
    m_marker->move(at);
    // Moving to another cell puts the context help away.
    if (m_helpForm)
        m_helpForm->hide();
    m_picHlp->hide();
    setLastHelpCode(QString());
}

void TheGame::Blue_Click(int index)
{
    if (index < 0 || index >= game::kCellCount)
        return;
    m_icoTry->setTrayFlag(true);
    // The range check above makes the narrowing cast lossless. Whether the move is allowed is
    // decided in MakeMove, so the tray flag is set even for a click that it refuses.
    MakeMove(static_cast<int16_t>(index));
}

// MakeMove uses this both for a path that cannot be opened and for a save that fails, and the
// message names the path as the text box shows it at that moment.
void TheGame::invalidFileMessage()
{
    m_prompt->message(m_txtFilePath->text() +
                      QStringLiteral(" is not a valid file. Enter the path to the current game including "
                                     "file name and extention."));
}

// Shows both stones without raising either, so the one already on top keeps telling whose turn it
// is. They are disabled because they serve as a display here, not as cells to click.
void TheGame::showTurnToken()
{
    for (ImageControl* t : {m_red[0], m_blue[100]}) {
        t->show();
        t->setEnabled(false);
    }
}

}  // namespace kestrin::window
