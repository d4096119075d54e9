// The board window itself: its named controls, the hover marker, the snapshot of the board
// and the message box's length limit.

#include "WindowFixture.h"
#include "window/Shapes.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace kestrin::window::testing {
namespace {

using Board = WindowFixture;

TEST_F(Board, ControlsCarryTheirDesignNames)
{
    EXPECT_EQ(game().size(), QSize(484, 368));
    EXPECT_EQ(game().windowTitle(), "Kestrin'");
    for (const char* name :
         {"Blue(0)", "Blue(99)", "Blue(100)", "Blue(101)", "Red(0)", "Red(1)", "Gray", "Marker", "Line1", "Image1",
          "Lbl_Turn", "Lbl_Player", "Label1", "Label2", "lbl_Ver", "lblSleep", "Txt_Opp", "Txt_You", "Txt_FilePath",
          "Btn_Exit", "Btn_New", "Btn_LoadGame", "Btn_Options", "btnBrowse", "pctMove", "Pic_Hlp", "Pic_Opt",
          "picRestore", "Tim_Slp", "Tim_SlpIco", "Tim_WaitIco"})
        EXPECT_NE(game().findChild<QObject*>(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_EQ(game().Blue(9)->geometry(), QRect(5 + 9 * 32, 8, 32, 32));
    EXPECT_EQ(game().Blue(90)->geometry(), QRect(5, 8 + 9 * 32, 32, 32));
    EXPECT_EQ(game().Label2()->text(), "for Linux  by Ambrel");
    EXPECT_EQ(game().lbl_Ver()->text(), "Version 1.5");
}

TEST_F(Board, HoverMovesTheMarkerAndPutsHelpAwayOnlyOnANewCell)
{
    write(fileOf(1, 1, "Ann", "Bob", 1));
    load();
    QTest::mouseMove(game().Blue(0), QPoint(10, 10));
    EXPECT_EQ(game().Marker()->pos(), QPoint(1, 4));

    game().Pic_Hlp()->show();
    game().setLastHelpCode(QStringLiteral("13"));
    QTest::mouseMove(game().Blue(0), QPoint(20, 20));   // same cell: the help stays
    EXPECT_TRUE(game().Pic_Hlp()->isVisible());
    EXPECT_EQ(game().LastHelpCode(), "13");

    QTest::mouseMove(game().Blue(57), QPoint(5, 5));
    EXPECT_EQ(game().Marker()->pos(), QPoint(5 + 7 * 32 - 4, 8 + 5 * 32 - 4));
    EXPECT_TRUE(game().Pic_Hlp()->isHidden());
    EXPECT_EQ(game().LastHelpCode(), "");

    // An old stone is disabled and does not move the marker.
    click(57);
    click(58);
    QTest::mouseMove(game().Blue(0), QPoint(5, 5));
    QTest::mouseMove(game().Blue(57), QPoint(5, 5));
    EXPECT_EQ(game().Marker()->pos(), QPoint(1, 4));
}

// The snapshot bakes the stones into the background and leaves out the overlay controls,
// which show again as they were.
TEST_F(Board, SnapshotBakesStonesButNotTheOverlays)
{
    write(fileOf(1, 1, "Ann", "Bob", 1));
    load();
    game().Blue(0)->setPictureFrom(*game().Red(0));
    game().Marker()->hide();
    const QImage clean = game().picRestore()->pixmap().toImage();
    for (const bool sleepShown : {true, false}) {
        game().lblSleep()->setVisible(sleepShown);
        game().Pic_Hlp()->setVisible(!sleepShown);
        game().SnapshotBoard();
        const QImage shot = game().background().toImage();
        EXPECT_NE(shot.pixel(5 + 13, 8 + 13), clean.pixel(5 + 13, 8 + 13));   // the red stone
        const QRect label = game().Lbl_Player()->geometry();
        EXPECT_EQ(shot.copy(label), clean.copy(label));
        const QRect token = game().Red(0)->geometry();
        EXPECT_EQ(shot.copy(token), clean.copy(token));
        EXPECT_EQ(game().lblSleep()->isVisible(), sleepShown);
        EXPECT_EQ(game().Pic_Hlp()->isVisible(), !sleepShown);
        EXPECT_TRUE(game().Lbl_Player()->isVisible());
        EXPECT_TRUE(game().Red(0)->isVisible());
        EXPECT_TRUE(game().Txt_FilePath()->isVisible());
        EXPECT_TRUE(game().Pic_Opt()->isHidden());
    }
}

TEST_F(Board, MessageStopsAtWhatTheGameFileHolds)
{
    struct Case {
        QString typed;
        QString kept;
    };
    const Case cases[] = {
        {QString(126, u'a'), QString(126, u'a')},
        {QString(130, u'a'), QString(126, u'a')},
        {QString(70, u'\u00e9'), QString(63, u'\u00e9')},                         // two bytes each
        {QString(62, u'\u00e9') + QStringLiteral("abc"), QString(62, u'\u00e9') + QStringLiteral("ab")},
        {QString(41, u'\u20ac') + QStringLiteral("wxyz"), QString(41, u'\u20ac') + QStringLiteral("wxy")},
    };
    for (const Case& c : cases) {
        game().Txt_You()->clear();
        for (const QChar ch : c.typed) {   // typed key by key
            QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(game().Txt_You(), &key);
        }
        EXPECT_EQ(game().Txt_You()->text().toStdString(), c.kept.toStdString()) << c.typed.size();
        game().Txt_You()->clear();
        game().Txt_You()->insert(c.typed);   // pasted at once
        EXPECT_EQ(game().Txt_You()->text().toStdString(), c.kept.toStdString()) << c.typed.size();
    }

    // Typed or pasted into the middle of a (nearly) full box: what does not fit is refused and
    // the text after the cursor is kept.
    const QString full = QString(60, u'a') + QString(66, u'z');
    game().Txt_You()->setText(full);
    game().Txt_You()->setCursorPosition(60);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));
    QApplication::sendEvent(game().Txt_You(), &key);
    EXPECT_EQ(game().Txt_You()->text(), full);
    game().Txt_You()->setText(QString(50, u'a') + QString(70, u'z'));
    game().Txt_You()->setCursorPosition(50);
    game().Txt_You()->insert(QStringLiteral("bbbbbbbbbb"));
    EXPECT_EQ(game().Txt_You()->text(), QString(50, u'a') + QStringLiteral("bbbbbb") + QString(70, u'z'));
}

}  // namespace
}  // namespace kestrin::window::testing
