// Starting games through the real dialogs: Local names and their wording, the Mail dialog's
// OK rule and edited mark, the start time, the invited player's accept and decline, and names
// and addresses of any length and content.
#include "Controls.h"
#include "StubMailService.h"
#include "PlayFixture.h"

#include "mail/MailService.h"

#include "window/board/Artwork.h"
#include "window/dialogs/LocalGameDialog.h"
#include "window/dialogs/MailGameDialog.h"
#include "window/dialogs/InvitationDialog.h"
#include "window/board/NewGames.h"
#include "session/StartTime.h"
#include "window/app/WidgetFlags.h"

#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>

using namespace kestrin;
using namespace kestrin::window;
using namespace kestrin::window::testing;

namespace {

// What a record keeps of a text: its UTF-8, cut to 126 bytes without splitting a character.
std::string recordText(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    int n = std::min<int>(static_cast<int>(bytes.size()), game::kMaxTextBytes);
    // A byte of the form 10xxxxxx continues a UTF-8 character. If the first byte cut off is one,
    // the cut would split a character, so n goes back to that character's first byte. An "a"
    // followed by a hundred "é" has such a byte at 126: n becomes 125, which keeps the "a" and 62
    // whole "é". For a text that fits, n equals the size and the loop never reads bytes[n].
    while (n > 0 && n < bytes.size() && (static_cast<unsigned char>(bytes[n]) & 0xC0) == 0x80)
        --n;
    return bytes.left(n).toStdString();
}

// Escape as the player presses it: to the control with the focus, which passes it on.
void pressEscape(QWidget& dialog)
{
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent() delivers the key before it returns, so the caller can check the dialog at once.
    // If no control has the focus, the dialog gets the key itself.
    QApplication::sendEvent(dialog.focusWidget() ? dialog.focusWidget() : &dialog, &escape);
}

// The helpers work on the dialogs that belong to the game window, so a later game in the same test
// meets the same dialog objects as the one before.
class NewGames : public PlayFixture {
protected:
    LocalGameDialog& local() { return game().localGameDialog(); }
    MailGameDialog& mail() { return game().mailGameDialog(); }

    // Picks the Local style, opens the dialog with New, fills in both names and presses OK. It can
    // be called while another game is on the board, and the tests that loop over names rely on
    // that.
    void startLocal(const QString& p1, const QString& p2)
    {
        chooseStyle(1);
        click(&control<QPushButton>(game(), "Btn_New"));
        local().player1Edit()->setText(p1);
        local().player2Edit()->setText(p2);
        click(local().okButton());
    }
    /// Chooses Mail with sending "Auto" (true) or "Manual".
    void chooseMail(bool autoSend)
    {
        openPane();
        click(&control<QRadioButton>(options(), "OptSet4(0)"));
        // OptSet1 has Auto at index 0 and Manual at index 1. The choice changes the settings only;
        // a game already on the board stays as it is.
        click(&optionButton(options(), "OptSet1", autoSend ? 0 : 1));
        closePane();
    }
};

}  // namespace

TEST_F(NewGames, LocalNamesAndTheirTurnWording)
{
    struct Case {
        QString p1, p2, first, second;
    };
    // A name that ends in "s" or "S" gets just an apostrophe, any other name gets "s" and an
    // apostrophe. So James gives "James'", CHRIS gives "CHRIS'" and Ann gives "Anns'".
    const Case cases[] = {
        {QStringLiteral("James"), QStringLiteral("Ann"), QStringLiteral("It is James' turn"),
         QStringLiteral("It is Anns' turn")},
        {QStringLiteral("Bob"), QStringLiteral("CHRIS"), QStringLiteral("It is Bobs' turn"),
         QStringLiteral("It is CHRIS' turn")},
        // "your" is only for Single Player and loads of player 1.
        {QStringLiteral("You"), QStringLiteral("You"), QStringLiteral("It is Yous' turn"),
         QStringLiteral("It is Yous' turn")},
    };
    // From the second case on, New is pressed over a game with one stone on the board, so the
    // checks for turn 1 and player 1 also show that the old game is gone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.p1.toStdString());
        startLocal(c.p1, c.p2);
        EXPECT_FALSE(local().isVisible());
        EXPECT_TRUE(game().isEnabled());
        EXPECT_EQ(control<QLabel>(game(), "Lbl_Player").text(), c.first);
        EXPECT_EQ(control<QLabel>(game(), "Lbl_Turn").text(), QStringLiteral("Turn# 1"));
        // A Local game has no start time; a Mail game gets one when OK is pressed.
        EXPECT_TRUE(game().model().startTime().isEmpty());
        EXPECT_TRUE(control<BoardView>(game(), "Board").tokenShown());
        EXPECT_EQ(control<BoardView>(game(), "Board").tokenInFront(), 1);

        // Every Local move is saved and read straight back: the other player's turn.
        clickCell(44);
        EXPECT_EQ(control<QLabel>(game(), "Lbl_Player").text(), c.second);
        const auto f = file();
        EXPECT_EQ(f.player1Name, c.p1.toStdString());
        EXPECT_EQ(f.player2Name, c.p2.toStdString());
        EXPECT_EQ(f.gameStyle, 1);
        // The first digit is the player and the trailing 0 marks the latest move, so this is
        // player 1's stone, just placed.
        EXPECT_EQ(f.cells[44], "10");
    }
}

TEST_F(NewGames, TheLocalDialogCoversTheBoardsRightColumnWithTheInvitationsPicture)
{
    chooseStyle(1);
    // The dialog is placed relative to the game window, so the window goes to a known point first.
    game().move(100, 50);
    click(&control<QPushButton>(game(), "Btn_New"));
    ASSERT_TRUE(local().isVisible());
    EXPECT_FALSE(game().isEnabled());
    QApplication::processEvents();  // the dialog becomes the active window
    // In numbers, the dialog's corner is 328 to the right of and 8 below the window's, at (428,
    // 58), and its size is 148 by 312.
    EXPECT_EQ(local().pos(), QPoint(100 + 4920 / 15, 50 + 120 / 15));
    EXPECT_EQ(local().size(), QSize(2220 / 15, 4680 / 15));
    EXPECT_EQ(local().picture().toImage(), game().invitationDialog().background().toImage());
}

TEST_F(NewGames, CancelLeavesTheOldGamePlayable)
{
    // One move is made first, so that the board to be kept is not empty and it is Bob's turn when
    // the dialog opens.
    startLocal(QStringLiteral("Ann"), QStringLiteral("Bob"));
    clickCell(0);
    const auto before = game().model().board();
    click(&control<QPushButton>(game(), "Btn_New"));
    click(local().cancelButton());
    EXPECT_TRUE(game().isEnabled());
    EXPECT_FALSE(local().isVisible());
    EXPECT_EQ(game().model().board(), before);
    EXPECT_EQ(control<QLabel>(game(), "Lbl_Player").text(), QStringLiteral("It is Bobs' turn"));
    // A move after the cancel shows that the old game still takes clicks and saves them, with the
    // turn still Bob's.
    clickCell(1);
    EXPECT_EQ(file().cells[1], "20");
}

TEST_F(NewGames, EscapeOrACloseRequestOnANewGameDialogActsAsCancel)
{
    startLocal(QStringLiteral("Ann"), QStringLiteral("Bob"));
    clickCell(0);
    // The Local dialog comes first because startLocal() has already chosen that style; the second
    // round switches to Mail. Each round opens its dialog twice, once for Escape and once for the
    // close request.
    for (const bool mailGame : {false, true}) {
        if (mailGame)
            chooseMail(false);
        QWidget& dialog = mailGame ? static_cast<QWidget&>(mail()) : static_cast<QWidget&>(local());
        for (const bool escape : {true, false}) {
            SCOPED_TRACE(std::string(mailGame ? "mail " : "local ") + (escape ? "escape" : "close"));
            click(&control<QPushButton>(game(), "Btn_New"));
            ASSERT_TRUE(dialog.isVisible());
            // The game window is disabled while a dialog is up, so a dialog that closed without
            // enabling it again would leave the player stuck.
            ASSERT_FALSE(game().isEnabled());
            if (escape)
                pressEscape(dialog);
            else
                dialog.close();
            EXPECT_FALSE(dialog.isVisible());
            EXPECT_TRUE(game().isEnabled());
        }
    }
    // Four dialogs have been cancelled and the settings now say Mail, yet the Local game goes on:
    // Bob's stone is saved as the next move.
    clickCell(1);
    EXPECT_EQ(file().cells[1], "20");
}

TEST_F(NewGames, ANewGameAfterAWinClearsTheWin)
{
    startLocal(QStringLiteral("Ann"), QStringLiteral("Bob"));
    // Ann takes cells 0 to 3 and Bob 10 to 13, in turns, so cell 4 gives Ann five in a row.
    for (int i = 0; i < 4; ++i) {
        clickCell(i);
        clickCell(10 + i);
    }
    clickCell(4);
    ASSERT_TRUE(control<BoardView>(game(), "Board").winLine().has_value());
    ASSERT_FALSE(control<QPushButton>(game(), "Btn_LoadGame").isEnabled());

    click(&control<QPushButton>(game(), "Btn_New"));
    // The names are left as the dialog shows them; this test is about the board only.
    click(local().okButton());
    EXPECT_FALSE(control<BoardView>(game(), "Board").winLine().has_value());
    EXPECT_FALSE(game().model().result().isOver());
    EXPECT_EQ(control<QLabel>(game(), "Label1").text(), QStringLiteral("The first player to get 5 in a row wins."));
    EXPECT_TRUE(control<QPushButton>(game(), "Btn_LoadGame").isEnabled());
    EXPECT_TRUE(control<BoardView>(game(), "Board").markerShown());
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE((game().model().stone(game::cellAt(i)) == game::Stone::Empty));
        ASSERT_TRUE(control<BoardView>(game(), "Board").cellReacts(game::cellAt(i)));
    }
    // The board shows the clean wood again.
    QImage shot(control<BoardView>(game(), "Board").size(), QImage::Format_RGB32);
    // Drawing the board into an image checks what the player sees and not just the model. Cell 0
    // held a red stone at the end of the winning row, so its centre must now match the bare
    // background picture.
    control<BoardView>(game(), "Board").render(&shot);
    EXPECT_EQ(shot.pixel(boardGeometry::cell(game::cellAt(0)).center()),
              artwork::boardBackground().toImage().pixel(boardGeometry::cell(game::cellAt(0)).center()));
}

TEST_F(NewGames, WithAutoTheAddressDecidesWhetherOkCanBePressed)
{
    chooseMail(true);
    // Emptied before New, so that the dialog opens with nothing in the field and OK starts out
    // disabled.
    mail().opponentAddressEdit()->clear();
    click(&control<QPushButton>(game(), "Btn_New"));
    ASSERT_TRUE(mail().isVisible());
    QApplication::processEvents();  // the dialog becomes the active window
    EXPECT_TRUE(mail().opponentAddressEdit()->isEnabled());
    EXPECT_FALSE(mail().okButton()->isEnabled());
    type(mail().opponentAddressEdit(), QStringLiteral("a"));
    EXPECT_TRUE(mail().okButton()->isEnabled());
    // Deleting the only character must disable OK again: the rule follows each change to the field
    // and not just the first.
    key(mail().opponentAddressEdit(), Qt::Key_Backspace);
    EXPECT_TRUE(mail().opponentAddressEdit()->text().isEmpty());
    EXPECT_FALSE(mail().okButton()->isEnabled());
    // Any text at all will do; the first move checks for an "@".
    type(mail().opponentAddressEdit(), QStringLiteral(" "));
    EXPECT_TRUE(mail().okButton()->isEnabled());
}

TEST_F(NewGames, WithManualTheAddressIsNotAsked)
{
    chooseMail(false);
    mail().opponentAddressEdit()->clear();
    click(&control<QPushButton>(game(), "Btn_New"));
    QApplication::processEvents();  // the dialog becomes the active window
    EXPECT_FALSE(mail().opponentAddressEdit()->isEnabled());
    EXPECT_TRUE(mail().okButton()->isEnabled());
    // Setting and clearing the text by code also emits the field's change signal. With Manual, OK
    // must stay enabled even when the field becomes empty that way.
    mail().opponentAddressEdit()->setText(QStringLiteral("x"));
    mail().opponentAddressEdit()->clear();
    EXPECT_TRUE(mail().okButton()->isEnabled());
}

TEST_F(NewGames, TheMailDialogResetsItsMessageAndMarksWhatThePlayerTypes)
{
    chooseMail(false);
    // The dialog is expected to offer this name, so it is set before New is pressed.
    game().model().setUserName(QStringLiteral("Ann"));
    click(&control<QPushButton>(game(), "Btn_New"));
    QApplication::processEvents();  // the dialog becomes the active window
    EXPECT_EQ(mail().messageEdit()->toPlainText(), MailGameDialog::defaultMessage());
    EXPECT_TRUE(!mail().messageEdited());
    EXPECT_EQ(mail().nameEdit()->text(), QStringLiteral("Ann"));
    EXPECT_TRUE(options().isOpen());  // the activation pressed Options
    // Typing has to come after the activation above, because each activation puts the default
    // message back and clears the edited mark.
    type(mail().messageEdit(), QStringLiteral("Hi!"));
    EXPECT_EQ(mail().messageEdited(), true);

    // Coming back to the dialog starts the message over.
    game().activateWindow();
    QApplication::processEvents();
    mail().activateWindow();
    QApplication::processEvents();
    EXPECT_EQ(mail().messageEdit()->toPlainText(), MailGameDialog::defaultMessage());
    EXPECT_TRUE(!mail().messageEdited());
    EXPECT_FALSE(options().isOpen());  // pressed again: closed

    // The box holds at most 1000 characters.
    mail().messageEdit()->setPlainText(QString(1500, QChar(u'z')));
    // 1500 characters go in and the box keeps 1000 of them. Text set by code counts as edited,
    // just as typed text does.
    EXPECT_EQ(mail().messageEdit()->toPlainText().size(), MailGameDialog::kMaxMessageLength);
    EXPECT_EQ(mail().messageEdited(), true);
}

TEST_F(NewGames, AMailGameIsNamedByItsStartTime)
{
    chooseMail(false);
    click(&control<QPushButton>(game(), "Btn_New"));
    QApplication::processEvents();  // the dialog becomes the active window
    // The fields are filled only after the activation has been handled, since that is when the
    // dialog resets its message.
    mail().nameEdit()->setText(QStringLiteral("Ann"));
    mail().opponentAddressEdit()->setText(QStringLiteral("bob@example.org"));
    // The start time is taken somewhere between these two readings. The clock may move on by a
    // second in between, so either reading is accepted.
    const QString earliest = session::timeOfDayText();
    click(mail().okButton());
    const QString latest = session::timeOfDayText();

    const game::GameModel& s = game().model();
    EXPECT_TRUE(s.startTime() == earliest || s.startTime() == latest) << s.startTime().toStdString();
    // The pattern is not anchored, so hours of one or two digits both match, as in 9:05:07 and
    // 14:03:27.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("\\d:\\d\\d:\\d\\d")).match(s.startTime()).hasMatch());
    EXPECT_EQ(control<QLabel>(game(), "Image1").toolTip(), s.startTime());
    // Pointing at the turn token points at Image1, whose tip is the start time.
    EXPECT_EQ(game().childAt(boardGeometry::token().center()), &control<QLabel>(game(), "Image1"));
    EXPECT_EQ(s.player1Name(), QStringLiteral("Ann"));
    // The name typed in the dialog becomes both the name of player 1 and the user's own name.
    EXPECT_EQ(s.userName(), QStringLiteral("Ann"));
    EXPECT_EQ(s.currentPlayer(), 1);
    EXPECT_EQ(model().opponentAddress(), QStringLiteral("bob@example.org"));
    EXPECT_EQ(control<QLabel>(game(), "Lbl_Player").text(), QStringLiteral("It is Anns' turn"));
    EXPECT_FALSE(mail().isVisible());
    EXPECT_TRUE(game().isEnabled());

    // The first move carries the start time to the invited player.
    clickCell(44);
    const auto f = file();
    EXPECT_EQ(f.gameStartTime, s.startTime().toStdString());
    EXPECT_EQ(f.player1Name, "Ann");
    // The turn number goes up only after player 2 has moved, so the file still says turn 1 while
    // the player to move is already 2.
    EXPECT_EQ(f.turnNumber, 1);
    EXPECT_EQ(f.currentPlayer, 2);
    EXPECT_EQ(f.gameStyle, 0);
}

namespace {

// Each test starts where Bob has just loaded Ann's first move: the invitation dialog is open, the
// game window is disabled and nothing has been answered yet.
class Invitation : public NewGames {
protected:
    void SetUp() override
    {
        NewGames::SetUp();
        // Manual keeps mailing out of these tests when the invited player makes a move.
        chooseMail(false);
        game::GameFileContents f;
        // Turn 1 of a Mail game with player 2 to move is what the load takes for an invitation.
        // Player 2's name stays empty, because it comes from the dialog.
        f.turnNumber = 1;
        f.currentPlayer = 2;
        f.cells[44] = "10";
        f.player1Name = "Ann";
        f.gameStartTime = "10:00:00";
        f.gameStyle = 0;
        int stones = 0;
        ASSERT_TRUE(game::saveGameFile(filePath(), f, stones));
        QFile in(filePath());
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        // The bytes are kept as they were before the load, so that the decline test can show the
        // file was not written.
        m_bytes = in.readAll();
        game().model().setUserName(QStringLiteral("Bob"));
        model().setOpponentAddress(QStringLiteral("ann@example.org"));
        click(&control<QPushButton>(game(), "Btn_LoadGame"));
        // A failed ASSERT here ends the set-up and the test body is not run, so the tests can
        // count on an open invitation.
        ASSERT_TRUE(game().model().invitationPending());
        ASSERT_FALSE(game().isEnabled());
    }
    InvitationDialog& dialog() { return game().invitationDialog(); }
    QByteArray m_bytes;
};

}  // namespace

TEST_F(Invitation, AcceptingOpensTheBoardForTheInvitedPlayer)
{
    // The dialog offers the user name set before the load. The address is changed, so that the
    // check further down can tell the dialog's text from the earlier setting.
    EXPECT_EQ(dialog().nameEdit()->text(), QStringLiteral("Bob"));
    dialog().opponentAddressEdit()->setText(QStringLiteral("ann@home.example"));
    click(dialog().okButton());

    const game::GameModel& s = game().model();
    EXPECT_EQ(s.player2Name(), QStringLiteral("Bob"));
    EXPECT_EQ(s.userName(), QStringLiteral("Bob"));
    EXPECT_EQ(s.currentPlayer(), 2);
    EXPECT_EQ(s.player1Name(), QStringLiteral("Ann"));
    EXPECT_EQ(s.startTime(), QStringLiteral("10:00:00"));
    EXPECT_EQ(model().opponentAddress(), QStringLiteral("ann@home.example"));
    EXPECT_EQ(control<QLabel>(game(), "Lbl_Player").text(), QStringLiteral("It is Bobs' turn"));
    EXPECT_TRUE(control<QLabel>(game(), "Lbl_Player").isVisible());
    EXPECT_TRUE(control<BoardView>(game(), "Board").tokenShown());
    EXPECT_EQ(control<BoardView>(game(), "Board").tokenInFront(), 2);
    EXPECT_TRUE(control<BoardView>(game(), "Board").markerShown());
    // Accepting keeps the stone that came with the invitation, and Bob plays against it.
    EXPECT_EQ(game().model().stone(game::cellAt(44)), game::Stone::Red);
    EXPECT_EQ(control<QLabel>(game(), "Label1").text(), QStringLiteral("The first player to get 5 in a row wins."));
    EXPECT_TRUE(game().isEnabled());
    EXPECT_FALSE(game().model().invitationPending());
    EXPECT_FALSE(dialog().isVisible());

    clickCell(45);
    const auto f = file();
    EXPECT_EQ(f.cells[45], "20");
    EXPECT_EQ(f.player2Name, "Bob");
    // Bob's move completes turn 1, so the file now says 2. The start time goes back unchanged, as
    // it names the game for both players.
    EXPECT_EQ(f.turnNumber, 2);
    EXPECT_EQ(f.gameStartTime, "10:00:00");
}

TEST_F(Invitation, DecliningLeavesAnEmptyBoardAndSendsNothing)
{
    // The marker is compared with its state before the decline, so the test fixes only that
    // declining leaves it alone.
    const bool marker = control<BoardView>(game(), "Board").markerShown();
    click(dialog().cancelButton());
    EXPECT_TRUE(control<QLabel>(game(), "Lbl_Player").text().isEmpty());
    EXPECT_TRUE(control<QLabel>(game(), "Lbl_Turn").text().isEmpty());
    EXPECT_FALSE(control<BoardView>(game(), "Board").tokenShown());
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE((game().model().stone(game::cellAt(i)) == game::Stone::Empty));
        // This includes cell 44, where the invitation's stone was: after a decline no cell may
        // stay blocked.
        ASSERT_TRUE(control<BoardView>(game(), "Board").cellReacts(game::cellAt(i)));
    }
    EXPECT_EQ(control<BoardView>(game(), "Board").markerShown(), marker);
    EXPECT_TRUE(game().isEnabled());
    EXPECT_FALSE(game().model().invitationPending());
    EXPECT_FALSE(dialog().isVisible());
    QFile in(filePath());
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    // With the file unchanged byte for byte, the same invitation can be loaded again, as the next
    // test does.
    EXPECT_EQ(in.readAll(), m_bytes);
}

TEST_F(Invitation, EscapeOrACloseRequestDeclines)
{
    // The first round answers the invitation opened in SetUp(); the second has to load the file
    // again, which works because declining does not touch it.
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "escape" : "close");
        if (!escape)
            click(&control<QPushButton>(game(), "Btn_LoadGame"));  // the invitation again
        ASSERT_TRUE(dialog().isVisible());
        if (escape)
            pressEscape(dialog());
        else
            dialog().close();
        EXPECT_FALSE(dialog().isVisible());
        EXPECT_TRUE(game().isEnabled());
        // A decline must leave the player a way on: a new game or the exit.
        EXPECT_TRUE(control<QPushButton>(game(), "Btn_New").isEnabled());
        EXPECT_TRUE(control<QPushButton>(game(), "Btn_Exit").isEnabled());
    }
}

TEST_F(NewGames, NamesAndAddressesOfAnyLengthAndContent)
{
    // The texts cover an empty name, one far over the 126 bytes, quotes and angle brackets,
    // several scripts, control characters, and a character outside the basic plane, which takes
    // two QChars.
    const QString texts[] = {
        QString(),
        QString(500, QChar(u'é')),
        QStringLiteral("O'Brien \"Bob\" <b@x>; DROP TABLE"),
        QStringLiteral("Σωκράτης 李小龙 محمد"),
        QStringLiteral("Ann\tB\x01\x1b[31m"),
        QString(200, QChar(u'w')) + QStringLiteral("😀"),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.left(20).toStdString());
        // The added "s" makes the two names differ even when the text is empty, so mixed-up names
        // would show.
        startLocal(text, text + QStringLiteral("s"));
        clickCell(0);
        auto f = file();
        // The expected value comes from the field and not from the text, so that only the cut made
        // for the record is tested, not what the field itself does to its input.
        EXPECT_EQ(f.player1Name, recordText(local().player1Edit()->text()));
        EXPECT_EQ(f.player2Name, recordText(local().player2Edit()->text()));
        EXPECT_LE(f.player1Name.size(), 126u);

        chooseMail(true);
        click(&control<QPushButton>(game(), "Btn_New"));
        QApplication::processEvents();  // the dialog becomes the active window
        mail().nameEdit()->setText(text);
        // With Auto, OK is disabled while the address is empty, so the empty text is replaced by a
        // single "@" here.
        mail().opponentAddressEdit()->setText(text.isEmpty() ? QStringLiteral("@") : text);
        mail().messageEdit()->setPlainText(text);
        ASSERT_TRUE(mail().okButton()->isEnabled());
        click(mail().okButton());
        EXPECT_EQ(game().model().userName(), mail().nameEdit()->text());
        EXPECT_EQ(model().opponentAddress(), mail().opponentAddressEdit()->text());
        // The first move is not mailed here: Manual, so only the save is tried.
        chooseMail(false);
        clickCell(1);
        f = file();
        // The Mail game replaced the Local one, so player 1 moves first again, and the saved name
        // is the one from the Mail dialog.
        EXPECT_EQ(f.player1Name, recordText(mail().nameEdit()->text()));
        EXPECT_EQ(f.cells[1], "10");
    }
}

namespace {

// Keeps what the first mail was given; the mail service itself is no part of these flows.
struct NoteTakingMail final : StubMailService {
    NoteTakingMail() { session = 7; }
};

}  // namespace

TEST_F(NewGames, TheChallengeCarriesTheTypedMessageOnlyWhenOneWasTyped)
{
    NoteTakingMail mailService;
    game().session().setMailService(&mailService);
    // The typed round comes first on purpose: the second uses the same dialog and so also shows
    // that "Rematch?" does not carry over into the next challenge.
    for (bool typed : {true, false}) {
        SCOPED_TRACE(typed ? "typed" : "untouched");
        chooseMail(true);
        click(&control<QPushButton>(game(), "Btn_New"));
        QApplication::processEvents();  // the dialog becomes the active window
        mail().nameEdit()->setText(QStringLiteral("Ann"));
        mail().opponentAddressEdit()->setText(QStringLiteral("bob@example.org"));
        if (typed) {
            // Selecting everything lets the typed text replace the default message, so the note
            // can be compared as a whole.
            mail().messageEdit()->selectAll();
            type(mail().messageEdit(), QStringLiteral("Rematch?"));
        }
        click(mail().okButton());
        clickCell(44);
        // The mail must be finished before its fields are read and before the next round starts a
        // new game.
        ASSERT_TRUE(mailSettled(game()));
        EXPECT_EQ(mailService.subjectText, "You've been challenged to a game of Kestrin' by Ann, Game: " +
                                               game().model().startTime().toStdString());
        if (typed)
            EXPECT_EQ(mailService.note, " \nRematch?");
        else
            EXPECT_NE(mailService.note.find("Hello!"), std::string::npos) << mailService.note;
    }
    // The session was given a pointer to a local object, so it is taken back before mailService
    // goes out of scope.
    game().session().setMailService(nullptr);
}
