// The load: files that cannot be opened, odd statuses and damaged files, the invitation.

#include "Controls.h"
#include "WindowFixture.h"
#include "window/dialogs/InvitationDialog.h"
#include "window/app/WidgetFlags.h"

#include "window/dialogs/QtPrompt.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTextDocument>
#include <QTimer>

namespace kestrin::window::testing {
namespace {

using Load = WindowFixture;

// What a player reads in a label or a tool tip: rich text is shown as its markup renders.
QString shown(const QString& text, Qt::TextFormat format)
{
    // Automatic text counts as rich when it looks like markup, which is how Qt decides for labels.
    // "<b>Al</b>" comes back unchanged as plain text but as "Al" when taken for rich text.
    const bool rich = format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text));
    if (!rich)
        return text;
    QTextDocument doc;
    doc.setHtml(text);
    return doc.toPlainText();
}

// Follows the path in the message and is compared letter for letter.
const QString kInvalid =
    QStringLiteral(" is not a valid file. Enter the path to the current game including file name and extention.");

TEST_F(Load, PathThatCannotBeOpenedIsReportedAndChangesNoFile)
{
    // A good game is loaded first, so that there is a stone and a turn that a failed load or move
    // could disturb.
    write(fileOf(1, 1, "Ann", "Bob", 1));
    load();
    click(0);  // a stone on the board, then the path goes bad
    const QString bad = m_dir.filePath(QStringLiteral("no/such/folder/game.kgm"));
    control<QLineEdit>(game(), "Txt_FilePath").setText(bad);

    click(1);  // the move is refused before any of it is made
    EXPECT_EQ(m_prompt->texts(), QStringList{bad + kInvalid});
    EXPECT_EQ(game().model().stone(game::cellAt(1)), game::Stone::Empty);
    // The stone on 0 passed the turn from 1 to 2, and the refused click leaves it there.
    EXPECT_EQ(game().model().currentPlayer(), 2);

    load();
    // The list of prompts is not cleared in between, so the refused move and the failed load each
    // account for one entry.
    EXPECT_EQ(m_prompt->texts(), (QStringList{bad + kInvalid, bad + kInvalid}));
    EXPECT_FALSE(QFile::exists(bad));
    EXPECT_TRUE(game().isEnabled());
    // The failed load also clears the board: the stone that was on 0 is gone.
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(game().model().stone(game::cellAt(i)), game::Stone::Empty) << i;
}

TEST_F(Load, FreshPathGivesAnOpenEmptyBoard)
{
    load();
    EXPECT_TRUE(m_prompt->shown.empty());
    EXPECT_TRUE(QFile::exists(path()));
    EXPECT_EQ(control<QLabel>(game(), "Lbl_Turn").text(), "Turn# 0");
    // A file made from nothing has no player name, so the sentence has a gap before its ending.
    EXPECT_EQ(control<QLabel>(game(), "Lbl_Player").text(), "It is s' turn");
    EXPECT_EQ(model().gameStyle(), kestrin::settings::GameStyle::Mail) << "a style of 9 changes nothing";
    EXPECT_TRUE(control<BoardView>(game(), "Board").markerShown());
    EXPECT_TRUE(game().isEnabled());
}

TEST_F(Load, StatusThatIsNoPlayerIsReportedAndCleared)
{
    // One status that is no number and two numbers that belong to neither player.
    for (const char* status : {"x", "3", "12"}) {
        auto f = fileOf(3, 1, "Ann", "Bob", 1);
        f.gameStatus = status;
        write(f);
        // Emptied for each status, so that exactly one report per load is expected.
        m_prompt->shown.clear();
        load();
        EXPECT_EQ(m_prompt->texts(), QStringList{QStringLiteral("Error reading game status in Tag. (%1)").arg(status)});
        EXPECT_FALSE(game().model().result().isOver());
        EXPECT_EQ(control<QLabel>(game(), "Lbl_Player").text(), "It is Anns' turn");
        EXPECT_TRUE(control<BoardView>(game(), "Board").markerShown());
    }
}

// Damaged files load without a crash into what their bytes say.
TEST_F(Load, DamagedFilesLoadWithoutACrash)
{
    // The size is 108 records of 128 bytes. Turn and player take the first two, the cells records
    // 2 to 101, so cell n lies at (n + 2) * 128, and names and style come after them.
    const QByteArray nonsense = [] {
        QByteArray b(13824, '\0');
        b[0] = char(255);  // turn 255
        b[128] = char(7);  // player 7
        for (int r = 2; r < 102; ++r) {
            b[r * 128] = char(126);  // cells: 126 bytes of text that is no cell code
            for (int k = 2; k < 128; ++k)
                b[r * 128 + k] = char('A' + k % 26);
        }
        // A record has only 128 bytes in all, so this length reaches past its end.
        b[102 * 128] = char(200);  // a name claiming 200 bytes
        b[107 * 128] = char(9);    // style 9
        return b;
    }();
    // An empty file, one shorter than a single record, and one of full size with senseless values.
    // The last must stay last, as the checks after the loop read the turn and style it leaves
    // behind.
    for (const QByteArray& bytes : {QByteArray(), QByteArray(100, 'x'), nonsense}) {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        // Closing writes the buffered bytes out before the load reads the file.
        f.close();
        load();
        for (int i = 0; i < 100; ++i)
            ASSERT_EQ(game().model().stone(game::cellAt(i)), game::Stone::Empty) << i;
        EXPECT_TRUE(game().isEnabled());
    }
    EXPECT_EQ(game().model().turnNumber(), 255);
    EXPECT_EQ(int(game().model().style()), 9);
}

TEST_F(Load, MailFileAtTurnOneOpensTheInvitation)
{
    model().setSendMode(kestrin::settings::SendMode::Manual);
    model().setOpponentAddress(QStringLiteral("ann@example.org"));
    // The invitation takes its suggested name from here, as the file has no name for the second
    // player.
    game().model().setUserName(QStringLiteral("Carl"));
    auto f = fileOf(1, 2, "Ann", "", 0);
    // This cell text is read as a red stone, which the check on cell 44 confirms.
    f.cells[44] = "10";
    f.message = "Fancy a game?";
    f.gameStartTime = "14:03:27";
    write(f);
    load();

    InvitationDialog& dialog = game().invitationDialog();
    EXPECT_EQ(dialog.introLabel()->text(),
              "A new game has been started by Ann. Enter your name below. If you have set the mailing option to "
              "'Auto', check that your opponents e-mail address is correct.");
    EXPECT_EQ(dialog.addressCaption()->text(), "Anns' E-Mail address:");
    EXPECT_EQ(dialog.opponentAddressEdit()->text(), "ann@example.org");
    EXPECT_EQ(dialog.nameEdit()->text(), "Carl");
    EXPECT_TRUE(game().model().invitationPending());
    EXPECT_TRUE(dialog.isVisible());
    // The main window stays disabled while the invitation waits for its answer.
    EXPECT_FALSE(game().isEnabled());
    EXPECT_EQ(control<QLineEdit>(game(), "Txt_Opp").text(), "Ann: Fancy a game?");
    EXPECT_EQ(game().model().startTime(), "14:03:27");
    EXPECT_EQ(game().model().stone(game::cellAt(44)), game::Stone::Red);
    EXPECT_TRUE(control<QLabel>(game(), "Lbl_Player").isHidden());  // the dialog sets up the turn
}

TEST_F(Load, NamesAndTextsFromTheFileAreShownAsTyped)
{
    // Markup in a file is text like any other: the board and the invitation show it as typed.
    model().setSendMode(kestrin::settings::SendMode::Manual);
    game().model().setUserName(QStringLiteral("<i>Carl</i>"));
    const std::string p1 = "<b>Al</b>", start = "<u>14:03:27</u>";
    // Turn 1 opens the invitation, while turn 3 goes straight to the board and its turn label.
    for (const uint8_t turn : {uint8_t(1), uint8_t(3)}) {
        SCOPED_TRACE(int(turn));
        auto f = fileOf(turn, 2, p1, "<img src=x>", 0);
        f.cells[44] = "10";
        f.message = "<h1>Hi</h1>";
        f.gameStartTime = start;
        write(f);
        load();
        QStringList texts;
        QList<QLabel*> labels = game().findChildren<QLabel*>();
        labels += game().invitationDialog().findChildren<QLabel*>();
        // Hidden labels are left out, so a text left over in the closed invitation cannot satisfy
        // the check for turn 3.
        for (const QLabel* l : labels)
            if (l->isVisible())
                texts << shown(l->text(), l->textFormat());
        // The invitation names the inviting player; a later file names the player to move.
        const QString expected =
            turn == 1 ? QStringLiteral("started by <b>Al</b>.") : QStringLiteral("It is <img src=x>s' turn");
        // Had a label rendered the markup, its text would read "started by Al." and the filter
        // would find nothing.
        EXPECT_FALSE(texts.filter(expected).isEmpty()) << texts.join(u'|').toStdString();
        // A tool tip has no format setting, so it is judged as automatic text: the tags come back
        // only if they were escaped when it was set.
        EXPECT_EQ(shown(control<QLabel>(game(), "Image1").toolTip(), Qt::AutoText), QString::fromStdString(start));
        EXPECT_EQ(control<QLineEdit>(game(), "Txt_Opp").text(), "<b>Al</b>: <h1>Hi</h1>");
        // Closes the invitation, so that the next pass starts without it.
        if (turn == 1)
            game().invitationDialog().cancelButton()->click();
    }
}

TEST(Prompt, MessageBoxesShowTheirTextAsTyped)
{
    QWidget parent;
    QtPrompt prompt(&parent);
    const QString text = QStringLiteral("<b>/tmp/<i>game</i>.kgm</b> is not a valid file.");
    QString seen;
    // message() blocks until the box is answered, so the answer is queued beforehand and runs in
    // the box's own event loop.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        // Read before the click, since the click ends the box.
        seen = shown(box->text(), box->textFormat());
        box->button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(prompt.message(text, {}, Prompt::OkOnly, Prompt::Exclamation), Prompt::Ok);
    EXPECT_EQ(seen, text);
}

}  // namespace
}  // namespace kestrin::window::testing
