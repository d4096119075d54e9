// Waiting for the opponent's reply to a mailed move: the first tick, the inbox scan and which
// mail is the reply, what happens when it arrives (pop-up, sleep, neither), the tray click and
// its wake question, the "Sleep" label, and the failures of the mail service and of the disk.
// The real main window on the offscreen platform; an inbox held in memory injects the faults.

#include "FakeInbox.h"
#include "WindowFixture.h"
#include "mail/MailService.h"
#include "window/tray/TrayPictures.h"
#include "window/tray/IconTray.h"
#include "window/app/WidgetFlags.h"
#include "session/ReplyScan.h"

#include <QLabel>
#include <QPushButton>
#include <QShortcut>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <thread>
#include <utility>

namespace kestrin::window::testing {
namespace {

using session::ReplyScan;

// Plays a mailed game up to the opponent's answer and checks how the scan finds, loads and deletes
// it. A test mails Ann's move, passes the first tick, fills the inbox held in memory and then
// calls the scan's entry points itself, so no timer has to run out. The phase goes from FirstTick
// to Scanning and ends at Off, with ReplyWaiting between when the reply waits for a tray click.
// Results are read from the phase, the timer's interval, the tray tip, the prompts and the inbox's
// lists of fetched and deleted mails. The start time in this subject ties a mail to the game.
const std::string kSubject = "Kestrin' Game: 14:03:27";

class ReplyScanTest : public WindowFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_fetchedDir.isValid());
        freshWindow();
    }
    /// A new main window over the same folder and inbox, for the next case of a table.
    void freshWindow()
    {
        WindowFixture::SetUp();
        game().session().setMailService(&m_mail);
        // A desktop with a notification area unless a test says otherwise.
        scan().setTrayAvailable(true);
        m_mail.inbox.clear();
        m_mail.fetched.clear();
        m_mail.deleted.clear();
        m_mail.finds = 0;
        m_mail.busy = false;
        m_mail.beforeFetch = nullptr;
    }

    // The runner goes before the inbox it calls.
    void TearDown() override { game().session().setMailService(nullptr); }

    ReplyScan& scan() { return game().replyScan(); }
    /// The player's click on the tray icon, and the mail it asks for answered.
    void clickTray()
    {
        emit tray().clicked();
        ASSERT_TRUE(mailSettled());
    }
    /// The inbox signed on or off behind the runner's back: a runner made now knows it.
    void setSession(int32_t session)
    {
        m_mail.session = session;
        game().session().setMailService(&m_mail);
    }
    /// One tick of the scan's clock, or an announcement of new mail, run to the end of its mail.
    void tickScan()
    {
        scan().tick();
        ASSERT_TRUE(mailSettled());
    }
    void announce()
    {
        scan().newMailAnnounced();
        ASSERT_TRUE(mailSettled());
    }
    IconTray& tray() { return game().tray().icon(); }

    /// Ann, player 1, mails her first move on cell 44 with scanning on.
    void mailMove(bool sleep = false, bool popup = false, const game::GameFileContents* board = nullptr, int turn = 1)
    {
        write(board ? *board : fileOf(2, 1, "Ann", "Bob", 0));
        model().setSendMode(settings::SendMode::Auto);
        model().setOpponentAddress(QStringLiteral("bob@example.org"));
        model().setScan(true);
        model().setSleep(sleep);
        model().setAutoPopup(popup);
        load();
        game().model().setTurn(turn, 1);
        game().model().setStartTime(QStringLiteral("14:03:27"));
        click(44);
        ASSERT_TRUE(mailSettled());
        ASSERT_EQ(scan().phase(), ReplyScan::Phase::FirstTick);
        ASSERT_EQ(game().replyScan().phase(), kestrin::session::ReplyScan::Phase::FirstTick);
        ASSERT_TRUE(game().replyScan().ticking());
    }
    /// The same, past the first tick: the inbox is scanned from now on.
    void waitForReply(bool sleep = false, bool popup = false)
    {
        mailMove(sleep, popup);
        tickScan();
        ASSERT_EQ(scan().phase(), ReplyScan::Phase::Scanning);
    }
    /// Bob's answer to the board: his stone on `cell`.
    game::GameFileContents replyFile(int cell = 45)
    {
        game::GameFileContents f = read();
        f.cells[44] = "1";
        f.cells[static_cast<size_t>(cell)] = "20";
        f.currentPlayer = 1;
        f.turnNumber = 2;
        f.message = "your move";
        return f;
    }
    bool loaded(int cell = 45) { return game().model().stone(game::cellAt(cell)) == game::Stone::Blue; }
    QString tip() { return tray().shownTipText(); }

    QTemporaryDir m_fetchedDir;
    // Built from the folder's path, so it has to be declared after m_fetchedDir.
    FakeInbox m_mail{m_fetchedDir.path()};
};

TEST_F(ReplyScanTest, FirstTickStartsTheWaitOrEndsTheGame)
{
    struct Case {
        const char* what;
        bool sleep;
        bool won;
        int stones;
        ReplyScan::Phase phase;
        const char* tip;
        bool windowShown;
        bool sleepLabel;
        const char* status;  ///< null: not the draw text
    };
    const Case cases[] = {
        {"wait on screen", false, false, 1, ReplyScan::Phase::Scanning, "Kestrin' - Waiting", true, true, nullptr},
        {"sleep in the tray", true, false, 1, ReplyScan::Phase::Scanning, "Kestrin' - Sleeping", false, false, nullptr},
        {"the hundredth stone", false, false, 100, ReplyScan::Phase::Off, "Kestrin'", true, false,
         "The Game is a tie! Press 'New' to play again."},
        {"a won game", true, true, 30, ReplyScan::Phase::Off, "Kestrin'", true, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshWindow();
        // Ann's move on 44 is her fifth in a row, or the hundredth stone of a board without a
        // five, or neither.
        game::GameFileContents board = fileOf(2, 1, "Ann", "Bob", 0);
        if (c.won) {
            for (int cell : {40, 41, 42, 43})
                board.cells[static_cast<size_t>(cell)] = "1";
        } else if (c.stones == 100) {
            for (int cell = 0; cell < 100; ++cell)
                if (cell != 44)  // stripes two stones wide, shifted row by row: no five anywhere
                    board.cells[static_cast<size_t>(cell)] = (cell % 10 / 2 + cell / 10) % 2 ? "2" : "1";
        }
        board.gameStartTime = "14:03:27";
        mailMove(c.sleep, false, &board, c.won ? 5 : 1);  // no five counts before turn 5
        EXPECT_EQ(game().model().stoneCount(), c.stones == 100 ? 100 : c.won ? 5 : 1);
        EXPECT_EQ(game().model().result().isOver(), c.won || c.stones == 100);
        EXPECT_FALSE(control<QPushButton>(game(), "Btn_LoadGame").isEnabled());
        options().toggle();  // the pane open: the tick closes it
        ASSERT_TRUE(options().isOpen());
        tickScan();
        EXPECT_FALSE(options().isOpen());
        EXPECT_EQ(scan().phase(), c.phase);
        EXPECT_EQ(game().replyScan().ticking(), c.phase == ReplyScan::Phase::Scanning);
        EXPECT_EQ(scan().waitingForReply(), c.phase == ReplyScan::Phase::Scanning);
        EXPECT_EQ(tip(), QString::fromUtf8(c.tip));
        EXPECT_EQ(game().isVisible(), c.windowShown);
        EXPECT_EQ(isShown(&control<QLabel>(game(), "lblSleep")), c.sleepLabel);
        EXPECT_EQ(game().replyScan().asleepInTray(), c.sleep && !c.won);
        if (c.status) {
            EXPECT_EQ(control<QLabel>(game(), "Label1").text(), QString::fromUtf8(c.status));
        }
        // The turn line names the player whose move is awaited, or no one once the game is over.
        if (c.phase == ReplyScan::Phase::Scanning) {
            EXPECT_EQ(control<QLabel>(game(), "Lbl_Player").text(), QStringLiteral("Awaiting the next move from Bob"));
            EXPECT_TRUE(isShown(&control<QLabel>(game(), "Lbl_Player")));
        } else {
            EXPECT_FALSE(isShown(&control<QLabel>(game(), "Lbl_Player")));
            EXPECT_FALSE(control<BoardView>(game(), "Board").tokenShown());
        }
        EXPECT_TRUE(control<QPushButton>(game(), "Btn_LoadGame").isEnabled());
        EXPECT_TRUE(control<QPushButton>(game(), "Btn_New").isEnabled());
        EXPECT_TRUE(control<QPushButton>(game(), "Btn_Exit").isEnabled());
        EXPECT_TRUE(m_prompt->shown.empty()) << m_prompt->texts().join('|').toStdString();
    }
}

TEST_F(ReplyScanTest, ScanLoadsTheFirstMailThatContinuesTheGameAndLeavesTheRest)
{
    // Every case starts from the same board: Ann's first move on 44.
    waitForReply();
    const game::GameFileContents board = read();
    game::GameFileContents challenge = board;
    challenge.cells[44] = "";
    const game::GameFileContents reply = replyFile(45);
    const game::GameFileContents laterReply = replyFile(46);
    game::GameFileContents otherGame = reply;
    otherGame.gameStartTime = "09:00:00";
    game::GameFileContents invitation = reply;  // Bob's stone where it belongs, but turn 1
    invitation.turnNumber = 1;
    game::GameFileContents singlePlayer = reply;  // the computer would move for Ann
    singlePlayer.gameStyle = 2;

    struct Case {
        const char* what;
        std::vector<InboxMail> inbox;
        std::optional<uint32_t> loads;
        int cell;  ///< where the loaded reply put Bob's stone
        std::vector<uint32_t> remain;
        QStringList messages;
    };
    const Case cases[] = {
        {"an empty inbox", {}, std::nullopt, 0, {}, {}},
        {"the reply", {{1, kSubject, reply, {}}}, 1, 45, {}, {}},
        {"two replies: the first wins", {{1, kSubject, reply, {}}, {2, kSubject, laterReply, {}}}, 1, 45, {2}, {}},
        {"the start time only in the first 13 characters",
         {{1, "14:03:27 Bob!", reply, {}}, {2, kSubject, laterReply, {}}},
         2,
         46,
         {1},
         {}},
        {"a reply for another game", {{1, "Kestrin' Game: 09:00:00", otherGame, {}}}, std::nullopt, 0, {1}, {}},
        {"another game's file under this game's subject", {{1, kSubject, otherGame, {}}}, std::nullopt, 0, {1}, {}},
        {"Bob's stone in a file at turn 1, then his reply",
         {{1, kSubject, invitation, {}}, {2, kSubject, laterReply, {}}},
         2,
         46,
         {1},
         {}},
        {"Bob's stone in a Single Player file", {{1, kSubject, singlePlayer, {}}}, std::nullopt, 0, {1}, {}},
        {"the challenge and the move mailed twice first",
         {{1, kSubject, challenge, {}}, {2, kSubject, board, {}}, {3, kSubject, reply, {}}},
         3,
         45,
         {1, 2},
         {}},
        {"no attachment first",
         {{1, kSubject, std::nullopt, {}}, {2, kSubject, reply, {}}},
         2,
         45,
         {1},
         {" The message has no game file attached.32011"}},
        {"a damaged attachment first",
         {{1, kSubject, std::nullopt, QByteArray("not a game file")}, {2, kSubject, reply, {}}},
         2,
         45,
         {1},
         {"The mail \"Kestrin' Game: 14:03:27\" does not hold a game file Kestrin' can read. It stays in your "
          "inbox."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshWindow();
        waitForReply();
        ASSERT_EQ(read(), board);
        m_mail.inbox = c.inbox;

        tickScan();
        EXPECT_EQ(m_prompt->texts(), c.messages);
        EXPECT_FALSE(gameModel().invitationPending()) << "no invitation dialog mid-game";
        EXPECT_EQ(gameModel().style(), game::GameStyle::Mail);
        if (c.loads) {
            EXPECT_EQ(scan().phase(), ReplyScan::Phase::Off);
            EXPECT_FALSE(game().replyScan().ticking());
            EXPECT_TRUE(loaded(c.cell));
            EXPECT_EQ(m_mail.deleted, std::vector<uint32_t>{*c.loads});
            EXPECT_EQ(tip(), "Kestrin'");
            EXPECT_FALSE(game().session().hasFetchedReply());
        } else {
            EXPECT_EQ(scan().phase(), ReplyScan::Phase::Scanning);
            EXPECT_EQ(game().replyScan().phase(), kestrin::session::ReplyScan::Phase::Scanning);
            EXPECT_TRUE(game().replyScan().ticking());
            EXPECT_EQ(tip(), "Kestrin' - Waiting");
            EXPECT_TRUE(m_mail.deleted.empty());
            EXPECT_EQ(read(), board) << "the game file is left as it was";
        }
        EXPECT_EQ(m_mail.ids(), c.remain);
        // The received copies are removed once read.
        EXPECT_TRUE(QDir(m_fetchedDir.path()).isEmpty());
    }
}

TEST_F(ReplyScanTest, ABrokenMailIsSetAsideOnceAndAStaleOneIsJudgedAgainAtEveryScan)
{
    waitForReply();
    m_mail.inbox = {{1, kSubject, std::nullopt, {}}, {2, kSubject, read(), {}}};
    tickScan();
    tickScan();
    EXPECT_EQ(m_prompt->texts(), QStringList{" The message has no game file attached.32011"});
    // Whether mail 2 is the reply depends on the game file, which may change between scans.
    EXPECT_EQ(m_mail.fetched, (std::vector<uint32_t>{1, 2, 2}));
    EXPECT_EQ(m_mail.ids(), (std::vector<uint32_t>{1, 2}));

    // The reply that comes later is still found behind them.
    m_mail.inbox.push_back({3, kSubject, replyFile(), {}});
    tickScan();
    EXPECT_TRUE(loaded());
    EXPECT_EQ(m_mail.fetched, (std::vector<uint32_t>{1, 2, 2, 2, 3}));
    EXPECT_EQ(m_mail.ids(), (std::vector<uint32_t>{1, 2}));
}

TEST_F(ReplyScanTest, AReplyJudgedWhileTheGameFileWasAnotherIsLoadedOnceItIsBack)
{
    waitForReply();
    const game::GameFileContents board = read();
    m_mail.inbox = {{4, kSubject, replyFile(), {}}};
    // The player points the game file elsewhere for a while: that file is not the board the
    // reply continues, and nothing is written over it.
    const QString elsewhere = path(QStringLiteral("elsewhere.kgm"));
    write(fileOf(9, 1, "Cleo", "Dan", 1), elsewhere);
    const auto otherFile = game::loadGameFile(elsewhere);
    control<QLineEdit>(game(), "Txt_FilePath").setText(elsewhere);
    tickScan();
    EXPECT_FALSE(loaded());
    EXPECT_EQ(game::loadGameFile(elsewhere), otherFile);
    EXPECT_EQ(read(), board);
    EXPECT_EQ(m_mail.ids(), std::vector<uint32_t>{4});

    control<QLineEdit>(game(), "Txt_FilePath").setText(path());
    tickScan();
    EXPECT_TRUE(loaded());
    EXPECT_EQ(m_mail.deleted, std::vector<uint32_t>{4});
    EXPECT_TRUE(m_prompt->shown.empty()) << m_prompt->texts().join('|').toStdString();
}

TEST_F(ReplyScanTest, WhatTheArrivalDoesDependsOnPopUpAndSleep)
{
    struct Case {
        const char* what;
        bool sleep;
        bool popup;
        bool loadsAtOnce;
        bool windowShown;
        const char* tip;
    };
    const Case cases[] = {
        {"pop-up", false, true, true, true, "Kestrin'"},
        {"pop-up and sleep: the pop-up wins", true, true, true, true, "Kestrin'"},
        {"sleep: the tray says so and waits for a click", true, false, false, false, "Kestrin' - Your Turn"},
        {"neither: loaded on screen", false, false, true, true, "Kestrin'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshWindow();
        waitForReply(c.sleep, c.popup);
        EXPECT_EQ(game().isVisible(), !c.sleep);
        m_mail.inbox = {{7, kSubject, replyFile(), {}}};
        tickScan();
        EXPECT_TRUE(m_prompt->shown.empty()) << m_prompt->texts().join('|').toStdString();
        EXPECT_EQ(loaded(), c.loadsAtOnce);
        EXPECT_EQ(game().isVisible(), c.windowShown);
        EXPECT_EQ(tip(), QString::fromUtf8(c.tip));
        EXPECT_EQ(read().cells[45], "20") << "the reply is on file either way";
        if (!c.loadsAtOnce) {
            EXPECT_EQ(scan().phase(), ReplyScan::Phase::ReplyWaiting);
            EXPECT_TRUE(m_mail.deleted.empty()) << "the mail stays until the game is on the board";
            // The player's click wakes the window and loads the reply.
            tray().setTrayFlag(true);
            clickTray();
            EXPECT_TRUE(game().isVisible());
            EXPECT_TRUE(loaded());
            EXPECT_EQ(tip(), "Kestrin'");
            EXPECT_FALSE(tray().trayFlag());
            EXPECT_TRUE(m_prompt->shown.empty());
        } else {
            EXPECT_FALSE(game().replyScan().asleepInTray());
        }
        EXPECT_EQ(m_mail.deleted, std::vector<uint32_t>{7});
        EXPECT_EQ(scan().phase(), ReplyScan::Phase::Off);
    }
}

TEST_F(ReplyScanTest, WakeQuestionAnswers)
{
    struct Case {
        int answer;
        ReplyScan::Phase phase;
        bool windowShown;
        const char* tip;
        bool sleepLabel;
    };
    const Case cases[] = {
        {Prompt::Yes, ReplyScan::Phase::Scanning, false, "Kestrin' - Sleeping", false},
        {Prompt::No, ReplyScan::Phase::Off, true, "Kestrin'", true},
        {Prompt::Cancel, ReplyScan::Phase::Scanning, true, "Kestrin' - Waiting", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        freshWindow();
        waitForReply(true);
        ASSERT_FALSE(game().isVisible());
        m_prompt->answers = {c.answer};
        clickTray();
        ASSERT_EQ(m_prompt->shown.size(), 1u);
        EXPECT_EQ(m_prompt->shown[0].title, "You are disturbing Kestrins' sleep!");
        EXPECT_EQ(m_prompt->shown[0].buttons, Prompt::YesNoCancel);
        EXPECT_EQ(m_prompt->shown[0].text,
                  "Kestrin' is currently in 'Sleep Mode', waiting for a mail from Bob in the current game. Should "
                  "Kestrin continue sleeping? If you choose No you will have to manualy load the next draw from Bob. "
                  "If you choose Cancel, Kestrin' will continue to auto-scan for a mail from Bob, but will not "
                  "return to minimized state and sleep. To resume 'Sleep Mode' later, press 'S'.");
        EXPECT_EQ(scan().phase(), c.phase);
        EXPECT_EQ(game().isVisible(), c.windowShown);
        EXPECT_EQ(tip(), QString::fromUtf8(c.tip));
        EXPECT_EQ(isShown(&control<QLabel>(game(), "lblSleep")), c.sleepLabel);
        EXPECT_EQ(scan().asleep(), !c.windowShown);
    }
}

TEST_F(ReplyScanTest, SleepReplyAfterCancelHidesOnTheFirstClickAndLoadsOnTheSecond)
{
    waitForReply(true);
    m_prompt->answers = {Prompt::Cancel};
    clickTray();
    ASSERT_TRUE(game().isVisible());
    m_mail.inbox = {{5, kSubject, replyFile(), {}}};
    tickScan();
    EXPECT_EQ(tip(), "Kestrin' - Your Turn");
    EXPECT_TRUE(game().isVisible());
    EXPECT_FALSE(loaded());

    clickTray();
    EXPECT_FALSE(game().isVisible());
    EXPECT_FALSE(loaded());
    clickTray();
    EXPECT_TRUE(game().isVisible());
    EXPECT_TRUE(loaded());
    EXPECT_EQ(m_prompt->shown.size(), 1u) << "only the wake question";
}

TEST_F(ReplyScanTest, TrayClickWhileNotScanningOnlyShowsOrHidesTheWindow)
{
    write(fileOf(2, 1, "Ann", "Bob", 0));
    load();
    const auto before = read();
    tray().setTipText(QStringLiteral("Kestrin' - Thinking..."));
    tray().refresh();
    clickTray();
    EXPECT_FALSE(game().isVisible());
    EXPECT_TRUE(game().replyScan().asleepInTray());
    clickTray();
    EXPECT_TRUE(game().isVisible());
    EXPECT_FALSE(game().replyScan().asleepInTray());
    EXPECT_TRUE(m_prompt->shown.empty());
    EXPECT_EQ(tip(), "Kestrin' - Thinking...");
    EXPECT_EQ(read(), before);
    EXPECT_EQ(scan().phase(), ReplyScan::Phase::Off);
}

TEST_F(ReplyScanTest, SleepLabelSleepsOnlyInAMailGameThatGoesOn)
{
    struct Case {
        const char* startTime;
        bool won;
        bool sleeps;
    };
    const Case cases[] = {
        {"14:03:27", false, true}, {"", false, false},        {"1:0", false, false},  // three characters
        {"1:00", false, true},     {"14:03:27", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.startTime) + (c.won ? " won" : ""));
        freshWindow();
        waitForReply();
        m_prompt->answers = {Prompt::No};  // wakes and stops scanning: the label is offered
        scan().trayClicked();
        scan().trayClicked();
        ASSERT_EQ(scan().phase(), ReplyScan::Phase::Off);
        ASSERT_TRUE(isShown(&control<QLabel>(game(), "lblSleep")));
        game().model().setStartTime(QString::fromUtf8(c.startTime));
        if (c.won) {  // the reply that came in the meantime holds a five
            game::GameFileContents f = read();
            f.turnNumber = 5;
            for (int cell : {0, 1, 2, 3, 4})
                f.cells[static_cast<size_t>(cell)] = "2";
            write(f);
            load();
            ASSERT_TRUE(game().model().result().isOver());
        }
        QTest::mouseClick(&control<QLabel>(game(), "lblSleep"), Qt::LeftButton);
        EXPECT_EQ(scan().phase(), c.sleeps ? ReplyScan::Phase::Scanning : ReplyScan::Phase::Off);
        EXPECT_EQ(game().isVisible(), !c.sleeps);
        if (c.sleeps) {
            EXPECT_EQ(tip(), "Kestrin' - Sleeping");
            EXPECT_EQ(game().tray().animation(), TrayPresenter::Animation::Sleep);
            EXPECT_EQ(game().replyScan().phase(), kestrin::session::ReplyScan::Phase::Scanning);
            EXPECT_TRUE(game().replyScan().ticking());
        }
    }
}

TEST_F(ReplyScanTest, FetchFailureAsksRetryOrCancelAndTheNextTickTriesAgain)
{
    waitForReply();
    m_mail.inbox = {{3, kSubject, replyFile(), {}}};
    m_mail.findFailures = 100;
    m_prompt->answers = {Prompt::Retry, Prompt::Cancel};
    tickScan();
    ASSERT_EQ(m_prompt->shown.size(), 3u);
    for (int i : {0, 1}) {
        EXPECT_EQ(m_prompt->shown[i].title, "Kestrin' was unable to retrieve new mail");
        EXPECT_EQ(m_prompt->shown[i].buttons, Prompt::RetryCancel);
        EXPECT_EQ(m_prompt->shown[i].text,
                  "There was an error checking for new mail. Your mail serivce could be down or is not responding. "
                  "Please check your mail service. Press Retry to try again.");
    }
    EXPECT_EQ(m_prompt->shown[2].text,
              "Kestrin' was unable to send the current move to your opponent. The auto-mail funtion is not available "
              "at this time. Please manualy attach the save file: " +
                  path() +
                  " to an e-mail message and send it to bob@example.org. Don't forget that if your opponent is has "
                  "enabled the Scan for retun mail option then you need to type14:03:27 in the subject field of your "
                  "message, for his or her Kestrin' to be able to detect the mail message.");
    EXPECT_EQ(m_prompt->shown[2].buttons, Prompt::OkOnly);
    EXPECT_EQ(m_mail.finds, 2);
    EXPECT_EQ(scan().phase(), ReplyScan::Phase::Scanning);
    EXPECT_EQ(game().replyScan().phase(), kestrin::session::ReplyScan::Phase::Scanning);
    EXPECT_TRUE(game().replyScan().ticking());
    EXPECT_EQ(tip(), "Kestrin' - Waiting");
    EXPECT_FALSE(loaded());

    // Once the service answers again the reply is found.
    m_mail.findFailures = 0;
    m_prompt->shown.clear();
    tickScan();
    EXPECT_TRUE(m_prompt->shown.empty());
    EXPECT_TRUE(loaded());
}

TEST_F(ReplyScanTest, SignOnFailureIsAFetchFailureAndARetrySignsOnAgain)
{
    waitForReply();
    setSession(0);
    m_mail.signOnFailures = 1;
    m_mail.inbox = {{3, kSubject, replyFile(), {}}};
    m_prompt->answers = {Prompt::Retry};
    tickScan();
    ASSERT_EQ(m_prompt->shown.size(), 1u);
    EXPECT_EQ(m_prompt->shown[0].title, "Kestrin' was unable to retrieve new mail");
    EXPECT_EQ(m_mail.session, 9);
    EXPECT_TRUE(loaded());
}

TEST_F(ReplyScanTest, NoMailServiceIsAFetchFailureNotACrash)
{
    waitForReply();
    game().session().setMailService(nullptr);
    tickScan();
    ASSERT_EQ(m_prompt->shown.size(), 2u);
    EXPECT_EQ(m_prompt->shown[0].buttons, Prompt::RetryCancel);
    EXPECT_EQ(scan().phase(), ReplyScan::Phase::Scanning);
}

// Makes a folder refuse new files, even to root where the file system allows it; false where
// neither can be done here.
bool refuseNewFiles(const QString& folder, bool on)
{
    // Without write permission no entry can be made, renamed or removed in the folder, while the
    // files in it can still be read. The test depends on that when it compares the game file
    // afterwards.
    QFile::setPermissions(folder, on ? QFile::ReadOwner | QFile::ExeOwner
                                     : QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Permission bits do not hold root back, so the folder is also marked immutable.
    if (geteuid() == 0) {
        const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return false;
        int flags = 0;
        // The present flags are read first so that the others survive the change. If that fails,
        // `done` is false and the && below skips the write.
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return done;
    }
    return true;
}

TEST_F(ReplyScanTest, GameFileThatCannotBeWrittenKeepsTheMailAndTheBoard)
{
    waitForReply();
    const auto board = read();
    m_mail.inbox = {{4, kSubject, replyFile(), {}}};
    if (!refuseNewFiles(m_dir.path(), true))
        GTEST_SKIP() << "this file system cannot refuse new files to root";
    tickScan();
    refuseNewFiles(m_dir.path(), false);
    ASSERT_EQ(m_prompt->shown.size(), 1u);
    EXPECT_TRUE(m_prompt->shown[0].text.startsWith(
        "The move from Bob has arrived, but Kestrin' could not write it to the game file " + path() + " ("))
        << m_prompt->shown[0].text.toStdString();
    EXPECT_TRUE(
        m_prompt->shown[0].text.endsWith("). The mail stays in your inbox and Kestrin' tries again at the next scan."));
    EXPECT_EQ(read(), board);
    EXPECT_EQ(m_mail.ids(), std::vector<uint32_t>{4});
    EXPECT_FALSE(game().session().hasFetchedReply());
    EXPECT_EQ(scan().phase(), ReplyScan::Phase::Scanning);

    // Writable again: the next tick takes it.
    m_prompt->shown.clear();
    tickScan();
    EXPECT_TRUE(m_prompt->shown.empty());
    EXPECT_TRUE(loaded());
    EXPECT_TRUE(m_mail.ids().empty());
}

TEST_F(ReplyScanTest, NothingOfTheScanStartsWhileItsQuestionIsOpen)
{
    waitForReply(true);
    m_mail.findFailures = 1;
    m_mail.inbox = {{3, kSubject, replyFile(), {}}};
    int reentries = 0;
    m_prompt->whileOpen = [&] {
        if (reentries++ > 0)
            return;
        scan().tick();
        scan().newMailAnnounced();
        scan().trayClicked();
        scan().sleepClicked();
        game().replyScan().tick();
    };
    m_prompt->answers = {Prompt::Cancel};
    tickScan();
    EXPECT_EQ(m_mail.finds, 1);
    EXPECT_EQ(m_prompt->shown.size(), 2u) << m_prompt->texts().join('|').toStdString();
    EXPECT_FALSE(game().isVisible()) << "the tray click did nothing";
    m_prompt->whileOpen = nullptr;

    // Afterwards the timer's tick and the announcement of new mail scan as before.
    tickScan();
    EXPECT_EQ(m_mail.finds, 2);
    EXPECT_EQ(tip(), "Kestrin' - Your Turn");
}

// The window stays responsive while a tick waits for the mail: a click on "Sleep" then is not
// lost, it comes once the tick is over.
TEST_F(ReplyScanTest, ASleepClickWhileTheTickWaitsForTheMailComesAfterIt)
{
    waitForReply();
    ASSERT_TRUE(game().isVisible());
    scan().tick();
    ASSERT_TRUE(scan().tickUnderWay()) << "the search is under way";
    scan().sleepClicked();
    EXPECT_TRUE(game().isVisible()) << "not in the middle of the tick";
    ASSERT_TRUE(mailSettled());
    EXPECT_FALSE(game().isVisible());
    EXPECT_EQ(tip(), "Kestrin' - Sleeping");
    EXPECT_EQ(scan().phase(), ReplyScan::Phase::Scanning);
    EXPECT_EQ(m_mail.finds, 1);
}

TEST_F(ReplyScanTest, AnnouncedMailScansFromTheMailedMoveUntilTheReplyIsIn)
{
    struct Case {
        const char* what;
        bool firstTickDone;
    };
    const Case cases[] = {
        // A reply that comes in the first seconds is loaded then, not at the first scan.
        {"before the first tick", false},
        {"while scanning", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshWindow();
        mailMove();
        announce();  // nothing there yet
        EXPECT_EQ(m_mail.finds, 1);
        EXPECT_EQ(scan().phase(), ReplyScan::Phase::Scanning) << "the first tick came with it";
        if (c.firstTickDone)
            tickScan();
        m_mail.inbox = {{3, kSubject, replyFile(), {}}};
        announce();
        EXPECT_TRUE(loaded());
        const int finds = m_mail.finds;
        announce();  // nothing awaited any more
        EXPECT_EQ(m_mail.finds, finds);
        EXPECT_TRUE(m_prompt->shown.empty()) << m_prompt->texts().join('|').toStdString();
    }
}

/// Records what the scan asks of the push of new mail.
class RecordingAnnouncer final : public session::MailAnnouncer {
public:
    // Holds a reference because the scan takes ownership of the announcer, while the test goes on
    // reading the list.
    explicit RecordingAnnouncer(std::vector<std::string>& calls) : m_calls(calls) {}
    void start() override { m_calls.push_back("start"); }
    void stop() override { m_calls.push_back("stop"); }

private:
    std::vector<std::string>& m_calls;
};

TEST_F(ReplyScanTest, PushRunsFromTheMailedMoveUntilTheReplyAndItsThreadsAnnouncementScans)
{
    std::vector<std::string> calls;
    scan().setMailAnnouncer(std::make_unique<RecordingAnnouncer>(calls));
    mailMove();
    EXPECT_EQ(calls, std::vector<std::string>{"start"}) << "as soon as the move is mailed";
    calls.clear();
    tickScan();
    EXPECT_TRUE(calls.empty()) << "the first tick leaves it running";
    tickScan();  // an empty scan, signed on: started again, a no-op for a running watch
    EXPECT_EQ(calls, std::vector<std::string>{"start"});
    calls.clear();

    // The watcher's own thread announces; the scan runs on the window's thread.
    m_mail.inbox = {{3, kSubject, replyFile(), {}}};
    std::thread watcher([this] { scan().announceFromAnyThread(); });
    watcher.join();
    EXPECT_EQ(m_mail.finds, 1);
    QTRY_VERIFY_WITH_TIMEOUT(loaded(), 5000);
    EXPECT_EQ(m_mail.finds, 2);
    EXPECT_EQ(calls, (std::vector<std::string>{"start", "stop"})) << "stopped once the reply is in";
}

TEST_F(ReplyScanTest, SleepWhileTheReplyWaitsHandsItBackToTheScanInThisRunAndTheNext)
{
    struct Case {
        const char* what;
        bool key;
        bool nextRun;  ///< the player exits, keeping the game, and starts again
    };
    const Case cases[] = {
        {"the Sleep label", false, false},
        {"the S key", true, false},
        {"the Sleep label, then an exit and the next run", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshWindow();
        waitForReply(true);
        const game::GameFileContents board = read();
        m_prompt->answers = {Prompt::Cancel};  // woken: scanning goes on with the window shown
        clickTray();
        m_mail.inbox = {{5, kSubject, replyFile(), {}}};
        tickScan();
        ASSERT_EQ(scan().phase(), ReplyScan::Phase::ReplyWaiting);
        ASSERT_TRUE(isShown(&control<QLabel>(game(), "lblSleep")));

        if (c.key) {
            auto* sleepKey = game().findChild<QShortcut*>();
            ASSERT_NE(sleepKey, nullptr);
            emit sleepKey->activated();
        } else {
            QTest::mouseClick(&control<QLabel>(game(), "lblSleep"), Qt::LeftButton);
        }
        EXPECT_FALSE(game().isVisible());
        EXPECT_EQ(tip(), "Kestrin' - Sleeping");
        // The game file is the board that waits again; the reply is in the inbox still.
        EXPECT_EQ(read(), board);
        EXPECT_EQ(m_mail.ids(), std::vector<uint32_t>{5});
        EXPECT_TRUE(gameModel().awaitingReply()) << "an exit offers to resume the wait";

        if (c.nextRun) {
            // What start-up does with the resumed game: the wait goes on from the game file.
            freshWindow();
            m_mail.inbox = {{5, kSubject, replyFile(), {}}};
            game().model().setStartTime(QStringLiteral("14:03:27"));
            model().setSendMode(settings::SendMode::Auto);
            model().setScan(true);
            model().setSleep(true);
            game().hide();
            scan().resume(true);
        }
        tickScan();
        EXPECT_EQ(scan().phase(), ReplyScan::Phase::ReplyWaiting) << "found again";
        EXPECT_EQ(tip(), "Kestrin' - Your Turn");
        EXPECT_FALSE(loaded());
        clickTray();
        EXPECT_TRUE(game().isVisible());
        EXPECT_TRUE(loaded());
        EXPECT_EQ(m_mail.deleted, std::vector<uint32_t>{5});
        EXPECT_LE(m_prompt->shown.size(), 1u) << "only the wake question";
    }
}

TEST_F(ReplyScanTest, TheReplyMailGoesOnlyWhenTheFileWrittenFromItIsLoaded)
{
    struct Case {
        const char* what;
        /// What happens while the reply waits for the tray click; then the click loads.
        std::function<void()> meanwhile;
        bool deleted;
    };
    const QString elsewhere = path(QStringLiteral("elsewhere.kgm"));
    const Case cases[] = {
        {"nothing", [] {}, true},
        {"the game file's path changed",
         [&] {
             write(fileOf(9, 1, "Cleo", "Dan", 1), elsewhere);
             control<QLineEdit>(game(), "Txt_FilePath").setText(elsewhere);
         },
         false},
        {"another game written over the game file", [&] { write(fileOf(9, 1, "Cleo", "Dan", 1)); }, false},
        {"a load that failed first, then the reply's file",
         [&] {
             control<QLineEdit>(game(), "Txt_FilePath").setText(m_dir.path());  // a folder: no game file
             load();
             control<QLineEdit>(game(), "Txt_FilePath").setText(path());
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshWindow();
        waitForReply(true);
        m_mail.inbox = {{5, kSubject, replyFile(), {}}, {6, "Important: contract", std::nullopt, {}}};
        tickScan();
        ASSERT_EQ(scan().phase(), ReplyScan::Phase::ReplyWaiting);
        c.meanwhile();
        clickTray();
        EXPECT_FALSE(game().session().hasFetchedReply()) << "no later load deletes it";
        EXPECT_EQ(m_mail.deleted, c.deleted ? std::vector<uint32_t>{5} : std::vector<uint32_t>{});
        // Not deleted, the reply stays in the inbox, where a later scan finds it again.
        EXPECT_EQ(m_mail.ids(), c.deleted ? std::vector<uint32_t>{6} : (std::vector<uint32_t>{5, 6}));
        load();
        ASSERT_TRUE(mailSettled());
        EXPECT_EQ(m_mail.deleted.size(), c.deleted ? 1u : 0u);
    }
}

TEST_F(ReplyScanTest, ARenumberedInboxIsSearchedAgainAndNothingElseIsTouched)
{
    struct Case {
        const char* what;
        bool atFetch;     ///< renumbered between the search and the fetch of the reply's file
        bool atClick;     ///< renumbered while the reply waits for the tray click
        bool identities;  ///< the server names each mail beyond its UID (OBJECTID)
        std::vector<uint32_t> deleted;
    };
    const Case cases[] = {
        // The reply takes UID 1, which the scan had set aside as the broken mail's.
        {"between the search and the fetch", true, false, false, {1}},
        {"between the search and the fetch, with identities", true, false, true, {1}},
        // The contract takes UID 2, which the fetched reply had.
        {"while the reply waits", false, true, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshWindow();
        m_mail.identities.clear();
        if (c.identities)
            m_mail.identities = {{1, "broken"}, {2, "reply"}, {3, "contract"}};
        waitForReply(c.atClick);
        m_mail.inbox = {{1, kSubject, std::nullopt, {}}};
        tickScan();
        m_prompt->shown.clear();
        m_mail.inbox.push_back({2, kSubject, replyFile(), {}});
        m_mail.inbox.push_back({3, "Important: contract", std::nullopt, {}});
        if (c.atFetch) {
            m_mail.beforeFetch = [this, once = true]() mutable {
                if (std::exchange(once, false))
                    m_mail.renumber();
            };
        }
        tickScan();
        m_mail.beforeFetch = nullptr;
        if (c.atClick) {
            ASSERT_EQ(scan().phase(), ReplyScan::Phase::ReplyWaiting);
            m_mail.renumber();
            clickTray();
        }
        EXPECT_TRUE(loaded());
        EXPECT_EQ(m_mail.deleted, c.deleted);
        const auto count = [&](const std::string& subject) {
            return std::count_if(m_mail.inbox.begin(), m_mail.inbox.end(),
                                 [&](const InboxMail& m) { return m.subject == subject; });
        };
        EXPECT_EQ(count("Important: contract"), 1);
        EXPECT_EQ(count(kSubject), c.deleted.empty() ? 2 : 1) << "the broken mail stays, the reply if not loaded";
        // The broken mail under its new UID is set aside again, unless the server names it
        // beyond its UID; nothing else is said.
        for (const QString& text : m_prompt->texts())
            EXPECT_EQ(text, " The message has no game file attached.32011");
        if (c.identities) {
            EXPECT_TRUE(m_prompt->shown.empty()) << "reported once, before the renumbering";
        }
    }
}

TEST_F(ReplyScanTest, BrokenMailsOfOneTickGiveOneNotice)
{
    waitForReply();
    for (uint32_t id = 1; id <= 20; ++id)
        m_mail.inbox.push_back({id, kSubject, std::nullopt, {}});
    for (uint32_t id = 21; id <= 30; ++id)
        m_mail.inbox.push_back({id, kSubject, std::nullopt, QByteArray("not a game file")});
    tickScan();
    ASSERT_EQ(m_prompt->shown.size(), 1u) << m_prompt->texts().join('|').toStdString();
    const QString notice = m_prompt->shown[0].text;
    EXPECT_TRUE(notice.startsWith("Kestrin' set aside 30 mails about this game")) << notice.toStdString();
    EXPECT_TRUE(notice.contains("20 of them: The message has no game file attached.32011")) << notice.toStdString();
    EXPECT_TRUE(notice.contains("10 of them: The mail \"Kestrin' Game: 14:03:27\" does not hold a game file"))
        << notice.toStdString();
    EXPECT_EQ(m_prompt->shown[0].buttons, Prompt::OkOnly);

    // Set aside: the next tick neither fetches them nor says anything, and finds the reply.
    m_mail.inbox.push_back({31, kSubject, replyFile(), {}});
    tickScan();
    EXPECT_EQ(m_prompt->shown.size(), 1u);
    EXPECT_EQ(m_mail.fetched.size(), 31u);
    EXPECT_TRUE(loaded());
}

TEST_F(ReplyScanTest, ATickThatFindsTheServiceBusyWaitsForTheNextSilently)
{
    struct Case {
        const char* what;
        int32_t session;   ///< 0: the tick signs on first
        bool busyAtFetch;  ///< free for the search, busy by the fetch of the file
    };
    const Case cases[] = {
        {"at the sign-on", 0, false},
        {"at the search", 9, false},
        {"at the fetch of the reply's file", 9, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshWindow();
        waitForReply();
        setSession(c.session);
        m_mail.inbox = {{3, kSubject, replyFile(), {}}};
        if (c.busyAtFetch)
            m_mail.beforeFetch = [this] { m_mail.busy = true; };
        else
            m_mail.busy = true;
        tickScan();
        EXPECT_TRUE(m_prompt->shown.empty()) << m_prompt->texts().join('|').toStdString();
        EXPECT_FALSE(loaded());
        EXPECT_EQ(scan().phase(), ReplyScan::Phase::Scanning);
        EXPECT_EQ(tip(), "Kestrin' - Waiting");

        m_mail.beforeFetch = nullptr;
        m_mail.busy = false;
        tickScan();
        EXPECT_TRUE(loaded());
        EXPECT_TRUE(m_prompt->shown.empty());
    }
}

TEST_F(ReplyScanTest, WithoutANotificationAreaSleepMinimisesAndTheReplyIsLoaded)
{
    scan().setTrayAvailable(false);
    waitForReply(true);
    EXPECT_TRUE(game().isMinimized());
    EXPECT_FALSE(game().replyScan().asleepInTray());
    m_mail.inbox = {{3, kSubject, replyFile(), {}}};
    tickScan();
    EXPECT_TRUE(loaded()) << "nothing to click in a tray that is not there";
    EXPECT_EQ(scan().phase(), ReplyScan::Phase::Off);
    EXPECT_TRUE(m_mail.ids().empty());
}

}  // namespace
}  // namespace kestrin::window::testing
