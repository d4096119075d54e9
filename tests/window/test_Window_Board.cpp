// The board window itself: its named controls, the hover marker, the painted board and the
// message box's length limit.

#include "Controls.h"
#include "WindowFixture.h"
#include "window/app/WidgetFlags.h"
#include "window/board/Artwork.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kestrin::window::testing {
namespace {

using Board = WindowFixture;

// Pins the object names by which the other tests look up their controls, and the pixel geometry by
// which they aim clicks and read the painted board.
TEST_F(Board, ControlsCarryTheirDesignNames)
{
    EXPECT_EQ(game().size(), QSize(484, 368));
    EXPECT_EQ(game().windowTitle(), "Kestrin'");
    control<QAction>(game(), "actRules").trigger();  // F1: the rules' balloon names its text Label1 too
    for (const char* name :
         {"Board",       "Image1",    "Lbl_Turn",   "Lbl_Player",   "Label1",    "Label2",     "lbl_Ver",
          "lblSleep",    "Txt_Opp",   "Txt_You",    "Txt_FilePath", "Btn_Exit",  "Btn_New",    "Btn_LoadGame",
          "Btn_Options", "btnBrowse", "pctMove",    "Pic_Hlp",      "Pic_Opt",   "Tim_SlpIco", "Tim_WaitIco",
          "actNew",      "actLoad",   "actOptions", "actExit",      "actBrowse", "actRules"})
        EXPECT_NO_THROW(control<QObject>(game(), name));  // one each: the balloon is a window of its own
    // The names below belong to controls the pane makes on opening, so it is opened before they
    // are looked up.
    openPane();
    for (const char* name :
         {"OptSet1(0)", "OptSet1(1)", "OptSet2(0)", "OptSet2(1)", "OptSet4(0)", "OptSet4(1)",      "OptSet4(2)",
          "Frame1",     "Frame2",     "Frame3",     "fraGame",    "Btn_Level",  "Btn_MailAccount", "Chk_Scan",
          "Chk_Slp",    "Chk_APop",   "Label3",     "Txt_Email",  "picAbout",   "timAbout"})
        EXPECT_NO_THROW(control<QObject>(options(), name));
    // The board fills the whole 484 by 368 window, so board and window coordinates are the same.
    EXPECT_EQ(control<BoardView>(game(), "Board").geometry(), QRect(0, 0, 484, 368));
    // A cell's left edge is 5 + 32 * column and its top 8 + 32 * row: cell 9 starts at x = 293,
    // cell 90 at y = 296.
    EXPECT_EQ(boardGeometry::cell(game::cellAt(0)), QRect(5, 8, 32, 32));
    EXPECT_EQ(boardGeometry::cell(game::cellAt(9)), QRect(5 + 9 * 32, 8, 32, 32));
    EXPECT_EQ(boardGeometry::cell(game::cellAt(90)), QRect(5, 8 + 9 * 32, 32, 32));
    // The marker starts 4 pixels left of and above its cell: 5 - 4 = 1 and 8 - 4 = 4.
    EXPECT_EQ(boardGeometry::marker(game::cellAt(0)), QRect(1, 4, 33, 33));
    EXPECT_EQ(boardGeometry::token(), QRect(389, 166, 26, 26));
    // Hit testing includes the left and top edges and excludes the far ones: x = 5 is in column 0,
    // x = 324 in column 9, and 4 and 325 are off the board. A point outside gives no cell instead
    // of the nearest one.
    EXPECT_EQ(boardGeometry::cellAt(QPoint(5, 8)), game::cellAt(0));
    EXPECT_EQ(boardGeometry::cellAt(QPoint(4, 8)), std::nullopt);
    EXPECT_EQ(boardGeometry::cellAt(QPoint(5 + 320, 8)), std::nullopt);
    EXPECT_EQ(boardGeometry::cellAt(QPoint(5 + 319, 8 + 319)), game::cellAt(99));
    EXPECT_EQ(control<QLabel>(game(), "Label2").text(), "for Linux  by Ambrel");
    EXPECT_EQ(control<QLabel>(game(), "lbl_Ver").text(), "Version 1.5");
}

TEST_F(Board, ButtonsAndTheSleepLinkShowWhatTheSessionAllows)
{
    using session::Command;
    struct Case {
        Command command;
        const QWidget* control;
        const QAction* action;  ///< none for the Sleep link
    };
    const Case cases[] = {
        {Command::NewGame, &control<QPushButton>(game(), "Btn_New"), &control<QAction>(game(), "actNew")},
        {Command::Load, &control<QPushButton>(game(), "Btn_LoadGame"), &control<QAction>(game(), "actLoad")},
        {Command::Exit, &control<QPushButton>(game(), "Btn_Exit"), &control<QAction>(game(), "actExit")},
        {Command::Sleep, &control<QLabel>(game(), "lblSleep"), nullptr},
    };
    for (const Case& c : cases) {
        // The checks in the loop do not say which command they concern, so its number is added to
        // a failure.
        SCOPED_TRACE(static_cast<int>(c.command));
        // The buttons stay visible and turn grey, while the Sleep link appears and disappears, so
        // "allowed" is read differently for the two.
        const auto shows = [&c] { return c.action ? c.control->isEnabled() : isShown(c.control); };
        const bool atStart = c.command != Command::Sleep;
        EXPECT_EQ(shows(), atStart);
        // The opposite of the start state comes first, so each step is a real change, and the
        // second step puts the start state back. New game goes false, then true; Sleep goes true,
        // then false.
        for (bool allowed : {!atStart, atStart}) {
            game().session().setAllowed({c.command}, allowed);
            EXPECT_EQ(shows(), allowed);
            if (c.action) {
                EXPECT_EQ(c.action->isEnabled(), allowed);
            }
        }
    }
}

TEST_F(Board, HoverMovesTheMarkerAndPutsHelpAwayOnlyOnANewCell)
{
    // Takes the cell the board reports and turns it into the marker's corner; no painted pixels
    // are read.
    const auto markerAt = [this] {
        return boardGeometry::marker(control<BoardView>(game(), "Board").markerCell()).topLeft();
    };
    const auto hover = [this](int cell, QPoint within) {
        QTest::mouseMove(&control<BoardView>(game(), "Board"),
                         boardGeometry::cell(game::cellAt(cell)).topLeft() + within);
    };
    write(fileOf(1, 1, "Ann", "Bob", 1));
    load();
    hover(0, QPoint(10, 10));
    EXPECT_EQ(markerAt(), QPoint(1, 4));

    model().setHelpSwitch(settings::HelpSwitch::On);
    game().contextHelp().show(13);
    ASSERT_TRUE(control<QLabel>(game(), "Pic_Hlp").isVisible());
    // The offset differs from the first hover, so the mouse really moves while staying inside cell
    // 0.
    hover(0, QPoint(20, 20));  // same cell: the help stays
    EXPECT_TRUE(control<QLabel>(game(), "Pic_Hlp").isVisible());
    EXPECT_EQ(game().contextHelp().lastCode(), 13);

    hover(57, QPoint(5, 5));
    // Cell 57 is row 5, column 7, which puts the marker at (225, 164).
    EXPECT_EQ(markerAt(), QPoint(5 + 7 * 32 - 4, 8 + 5 * 32 - 4));
    EXPECT_TRUE(control<QLabel>(game(), "Pic_Hlp").isHidden());
    EXPECT_EQ(game().contextHelp().lastCode(), -1);

    // An old stone does not move the marker; the last move does.
    click(57);
    // Red now stands on 57 and blue on 58, which makes 57 the old stone and 58 the last move.
    click(58);
    // Parks the marker on an empty cell first, so that staying there can be told from moving to
    // 57.
    hover(0, QPoint(5, 5));
    hover(57, QPoint(5, 5));
    EXPECT_EQ(markerAt(), QPoint(1, 4));
    hover(58, QPoint(5, 5));
    EXPECT_EQ(control<BoardView>(game(), "Board").markerCell(), game::cellAt(58));
}

// A click is the session's move: the board hides the ring while the session shows the stone,
// and the pane makes way for the board.
TEST_F(Board, ClickPlaysInTheSessionAndTheBoardShowsItsMove)
{
    write(fileOf(1, 1, "Ann", "Bob", 1));
    load();
    // Opens the pane so that the click on the board has something to close.
    QTest::mouseClick(&control<QPushButton>(game(), "Btn_Options"), Qt::LeftButton);
    ASSERT_TRUE(options().isOpen());
    // The fixture's click() waits until the move is over, which would miss the phase checked next,
    // so the mouse click is sent directly.
    QTest::mouseClick(&control<BoardView>(game(), "Board"), Qt::LeftButton, {},
                      boardGeometry::cell(game::cellAt(44)).center());
    EXPECT_EQ(game().session().moveStep().phase(), session::MoveStep::Phase::ShowingStone);
    EXPECT_EQ(gameModel().stone(game::cellAt(44)), game::Stone::Red);
    EXPECT_FALSE(control<BoardView>(game(), "Board").markerShown());
    EXPECT_FALSE(options().isOpen());
    EXPECT_TRUE(game().tray().icon().trayFlag());
    waitForMove(game().session());
    EXPECT_TRUE(control<BoardView>(game(), "Board").markerShown());
    // The finished move is in the game file: 1 for red's stone, with the 0 that marks the last
    // move.
    EXPECT_EQ(read().cells[44], "10");
}

// The board paints what the game holds: the stones, the last move lightened, the hover ring
// while the board takes a move, the win line, and the token of the player to move.
TEST_F(Board, PaintsTheGameFromTheModel)
{
    // Renders the widget into an image in memory, so pixels can be compared without a screenshot
    // of the screen.
    const auto paint = [this] {
        QImage image(control<BoardView>(game(), "Board").size(), QImage::Format_RGB32);
        control<BoardView>(game(), "Board").render(&image);
        return image;
    };
    const auto pixelIn = [](const QImage& image, QRect r) { return image.pixel(r.center()); };
    // QImage's comparison is false for different formats, so the background is brought to the
    // format paint() uses.
    const QImage clean = artwork::boardBackground().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage red = artwork::stone(1, false).toImage();
    const QImage blue = artwork::stone(2, false).toImage();
    const QImage blueLast = artwork::stone(2, true).toImage();

    // Before any game: the clean board, no ring, no token.
    EXPECT_EQ(paint(), clean);

    auto f = fileOf(5, 1, "Ann", "Bob", 1);
    // A cell's text is the player's number, followed by 0 on the last move: "1" is an older red
    // stone, "20" blue's latest.
    f.cells[0] = "1";
    f.cells[1] = "20";
    write(f);
    load();
    QImage shot = paint();
    // The middle of the 26 by 26 token. The same offset is used in the artwork and in the painted
    // stone, so each check compares matching pixels.
    const QPoint middle(13, 13);
    EXPECT_EQ(shot.pixel(boardGeometry::stone(game::cellAt(0)).topLeft() + middle), red.pixel(middle));
    EXPECT_EQ(shot.pixel(boardGeometry::stone(game::cellAt(1)).topLeft() + middle), blueLast.pixel(middle));
    // Shows that the plain and the lightened stone differ at this pixel; otherwise the check
    // before it could not tell them apart.
    EXPECT_NE(blueLast.pixel(middle), blue.pixel(middle));
    EXPECT_EQ(pixelIn(shot, boardGeometry::cell(game::cellAt(50))),
              pixelIn(clean, boardGeometry::cell(game::cellAt(50))));
    EXPECT_EQ(shot.pixel(boardGeometry::token().topLeft() + middle), red.pixel(middle));
    // The ring stands over cell 0: its yellow crosses the ring's left edge at mid-height.
    const QRect ring = boardGeometry::marker(game::cellAt(0));
    // The marker of cell 0 is QRect(1, 4, 33, 33), so this reads the pixel at (2, 20).
    EXPECT_EQ(QColor(shot.pixel(ring.left() + 1, ring.center().y())), QColor(255, 255, 0));

    // A won game: the line through the five's centres, no ring, and no token: no one is to move.
    f = fileOf(5, 2, "Ann", "Bob", 1);
    for (int i : {20, 21, 22, 23, 24})
        f.cells[static_cast<size_t>(i)] = "1";
    write(f);
    load();
    shot = paint();
    // Stops the test here if there is no line, as the next check dereferences it.
    ASSERT_TRUE(control<BoardView>(game(), "Board").winLine().has_value());
    EXPECT_EQ(*control<BoardView>(game(), "Board").winLine(),
              QLine(boardGeometry::centre(game::cellAt(20)), boardGeometry::centre(game::cellAt(24))));
    // Sixteen pixels below the centre is half a cell down, where neither the stone nor the line
    // reaches, so the bare board must show.
    EXPECT_EQ(QColor(shot.pixel(boardGeometry::centre(game::cellAt(22)) + QPoint(0, 16))),
              QColor(clean.pixel(boardGeometry::centre(game::cellAt(22)) + QPoint(0, 16))));
    // Cell 22 starts at x = 69, so this is x = 99, near its right edge, where the line crosses the
    // gap between two stones.
    EXPECT_EQ(QColor(shot.pixel(boardGeometry::cell(game::cellAt(22)).left() + 30,
                                boardGeometry::centre(game::cellAt(22)).y())),
              QColor(255, 255, 0));
    // Cell 0 is empty, so only the end of the game accounts for the missing ring.
    EXPECT_NE(QColor(shot.pixel(ring.left() + 1, ring.center().y())), QColor(255, 255, 0));
    // The file still names player 2 as the one to move, yet the token's place shows bare board.
    EXPECT_EQ(shot.pixel(boardGeometry::token().topLeft() + middle),
              clean.pixel(boardGeometry::token().topLeft() + middle));
}

// The limit is 126 bytes of UTF-8, not 126 characters, and a character is kept whole or not at
// all.
TEST_F(Board, MessageStopsAtWhatTheGameFileHolds)
{
    struct Case {
        QString typed;
        QString kept;
    };
    // Worked in bytes: 63 * 2 = 126 for the two-byte letter; 62 * 2 + 2 = 126 leaves room for
    // "ab"; 41 * 3 + 3 = 126 leaves room for "wxy" after the three-byte sign.
    const Case cases[] = {
        {QString(126, u'a'), QString(126, u'a')},
        {QString(130, u'a'), QString(126, u'a')},
        {QString(70, u'\u00e9'), QString(63, u'\u00e9')},  // two bytes each
        {QString(62, u'\u00e9') + QStringLiteral("abc"), QString(62, u'\u00e9') + QStringLiteral("ab")},
        {QString(41, u'\u20ac') + QStringLiteral("wxyz"), QString(41, u'\u20ac') + QStringLiteral("wxy")},
    };
    for (const Case& c : cases) {
        control<QLineEdit>(game(), "Txt_You").clear();
        for (const QChar ch : c.typed) {  // typed key by key
            // The key code is the same for every character; the text carried by the event is what
            // the box inserts.
            QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(&control<QLineEdit>(game(), "Txt_You"), &key);
        }
        EXPECT_EQ(control<QLineEdit>(game(), "Txt_You").text().toStdString(), c.kept.toStdString()) << c.typed.size();
        control<QLineEdit>(game(), "Txt_You").clear();
        // One insertion that is too long is cut to what fits, not refused as a whole, so it ends
        // with the same text as typing.
        control<QLineEdit>(game(), "Txt_You").insert(c.typed);  // pasted at once
        EXPECT_EQ(control<QLineEdit>(game(), "Txt_You").text().toStdString(), c.kept.toStdString()) << c.typed.size();
    }

    // Typed or pasted into the middle of a (nearly) full box: what does not fit is refused and
    // the text after the cursor is kept.
    const QString full = QString(60, u'a') + QString(66, u'z');
    control<QLineEdit>(game(), "Txt_You").setText(full);
    // setText leaves the cursor at the end, so it is placed between the two runs afterwards.
    control<QLineEdit>(game(), "Txt_You").setCursorPosition(60);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));
    QApplication::sendEvent(&control<QLineEdit>(game(), "Txt_You"), &key);
    EXPECT_EQ(control<QLineEdit>(game(), "Txt_You").text(), full);
    // 50 + 70 = 120 bytes leave room for 6, so six of the ten letters go in and the tail stays
    // whole.
    control<QLineEdit>(game(), "Txt_You").setText(QString(50, u'a') + QString(70, u'z'));
    control<QLineEdit>(game(), "Txt_You").setCursorPosition(50);
    control<QLineEdit>(game(), "Txt_You").insert(QStringLiteral("bbbbbbbbbb"));
    EXPECT_EQ(control<QLineEdit>(game(), "Txt_You").text(),
              QString(50, u'a') + QStringLiteral("bbbbbb") + QString(70, u'z'));
}

}  // namespace
}  // namespace kestrin::window::testing
