// Start-up as a player meets it: a first start on an empty store, settings that are stored in
// odd shapes, the command line, the offer to resume a waiting game, the file type and the
// desktop association, and the window's place at its first activation.
#include "Controls.h"
#include "DesktopFixture.h"
#include "FakeInbox.h"
#include "MailSettled.h"

#include "window/help/HelpBalloon.h"
#include "window/tray/TrayPictures.h"
#include "window/tray/IconTray.h"
#include "window/dialogs/MailGameDialog.h"
#include "window/dialogs/InvitationDialog.h"
#include "window/app/Startup.h"
#include "window/app/WidgetFlags.h"
#include "session/ReplyScan.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTest>
#include <QWindow>

#include <optional>

using namespace kestrin::window;
using namespace kestrin::window::testing;

namespace {

// Helpers that read the outcome of a start from the options pane, the help window and the data
// folder. Resume builds on them with a waiting game in the store.
class Startup : public DesktopFixture {
protected:
    // The button of the pane's group `name` (of `count` buttons) that is selected, or -1.
    int selectedIn(const char* name, int count)
    {
        // The loop looks at all the buttons and does not stop at the first selected one, so a
        // second is noticed: with 0 and 2 checked it records a failure and returns 2.
        int selected = -1;
        for (int i = 0; i < count; ++i)
            if (optionButton(madePane(), name, i).isChecked()) {
                EXPECT_EQ(selected, -1) << "two buttons of one group selected";
                selected = i;
            }
        return selected;
    }
    // The welcome comes once the window is on the screen, from the event loop.
    static bool welcomeShown(const GameWindow& g)
    {
        // There is no balloon object until one is needed, so the pointer is checked first and the
        // function can be polled from the start on.
        const HelpBalloon* help = g.contextHelp().existingBalloon();
        return help && help->isVisible();
    }
    QByteArray dataFile(const QString& relative)
    {
        // A file that cannot be opened reads as empty, so a check for some content fails plainly;
        // a missing file and an empty one look the same here.
        QFile f(m_dir.filePath(QStringLiteral("data/") + relative));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(Startup, FirstStartOnAnEmptyStoreLeadsToAGameThatWorks)
{
    GameWindow& g = start();

    // The save path: the documents folder (else home) and "Kestrin.kgm", with one separator.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The same choice is made here as the program has to make, because the documents folder may be
    // unset, or named but absent, on the machine that runs the test.
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    // cleanPath drops a separator at the end, so a folder given as "/home/ann/" still leads to
    // "/home/ann/Kestrin.kgm".
    EXPECT_EQ(control<QLineEdit>(g, "Txt_FilePath").text(), QDir::cleanPath(folder) + QStringLiteral("/Kestrin.kgm"));
    EXPECT_EQ(control<QLineEdit>(g, "Txt_FilePath").toolTip(), control<QLineEdit>(g, "Txt_FilePath").text());

    // No mail account yet: New plays against the computer at once, and a Mail game's moves are
    // sent by hand; the reply is scanned for once sending is Auto; help explains the controls.
    EXPECT_EQ(selectedIn("OptSet4", 3), 2) << "Single Player";
    EXPECT_EQ(g.model().style(), kestrin::game::GameStyle::SinglePlayer);
    EXPECT_EQ(selectedIn("OptSet1", 2), 1) << "Manual";
    EXPECT_EQ(selectedIn("OptSet2", 2), 0) << "On";
    EXPECT_TRUE(control<QCheckBox>(madePane(), "Chk_Scan").isChecked());
    for (QCheckBox* box : {&control<QCheckBox>(madePane(), "Chk_Slp"), &control<QCheckBox>(madePane(), "Chk_APop")})
        EXPECT_FALSE(box->isChecked()) << box->objectName().toStdString();
    EXPECT_TRUE(m_prompt->shown.empty()) << "no resume offered";

    EXPECT_EQ(control<QLabel>(g, "lbl_Ver").text(), QStringLiteral("Version 1.5"));
    EXPECT_EQ(g.model().turnNumber(), 1);
    EXPECT_EQ(g.model().currentPlayer(), 1);
    // The start time is the mark of a game under way; empty, there is nothing to wait for or to
    // resume.
    EXPECT_TRUE(g.model().startTime().isEmpty());
    EXPECT_TRUE(g.tray().icon().isAdded());
    EXPECT_EQ(g.tray().icon().shownTipText(), QStringLiteral("Kestrin'"));
    EXPECT_TRUE(pane().isHidden());
    EXPECT_TRUE(g.isVisible());

    // The help window welcomes the player at the first activation.
    g.activateWindow();
    // Placing and welcome hang on the activation, which the window system delivers later, so it is
    // waited for before either is checked.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&g));
    EXPECT_TRUE(g.activation().windowPlaced());
    EXPECT_TRUE(QTest::qWaitFor([&] { return welcomeShown(g); }));
    // The welcome is on the screen at this point, and the keyboard still belongs to the board.
    EXPECT_EQ(QApplication::focusWidget(), &control<QPushButton>(g, "Btn_New"));

    // Start-up writes the file type but none of the player's settings.
    EXPECT_EQ(StoreView::valueCount(), 0u);
}

// With a mail account set up before the first game (its own key of the store), the first start
// mails every move and plays Mail; an account that lacks a part is no account.
TEST_F(Startup, FirstStartWithAMailAccountMailsEachMove)
{
    // In the usable cases Auto and Mail are expected, button 0 of both groups; otherwise Manual,
    // button 1, and Single Player, button 2. The desktop's account needs no other value beside it.
    const struct {
        const char* what;
        std::vector<std::pair<const char*, const char*>> account;
        bool usable;
    } cases[] = {
        {"servers and user",
         {{"Address", "ann@example.test"}, {"IMAPURL", "imaps://h"}, {"SMTPURL", "smtps://h"}, {"UserName", "ann"}},
         true},
        {"an account of the desktop", {{"DesktopAccount", "account_1"}}, true},
        {"no user name", {{"Address", "ann@example.test"}, {"IMAPURL", "imaps://h"}, {"SMTPURL", "smtps://h"}}, false},
    };
    for (const auto& c : cases) {
        hivekeep::Registry reg;
        // The key is emptied for each case. Otherwise the last one would still find the first
        // one's UserName or the second one's DesktopAccount and count as a usable account.
        reg.DeleteKey(RootKeys::HKEY_CURRENT_USER, "SOFTWARE\\Ambrel\\Kestrin'\\Mail");
        for (const auto& [name, value] : c.account)
            reg.SaveSetting(RootKeys::HKEY_CURRENT_USER, "SOFTWARE\\Ambrel\\Kestrin'\\Mail", name, text(value),
                            hivekeep::REG_SZ);
        start();
        EXPECT_EQ(selectedIn("OptSet1", 2), c.usable ? 0 : 1) << c.what;
        EXPECT_EQ(selectedIn("OptSet4", 3), c.usable ? 0 : 2) << c.what;
        // Scan is on in each case, account or not: it only takes effect once sending is Auto.
        EXPECT_TRUE(control<QCheckBox>(madePane(), "Chk_Scan").isChecked()) << c.what;
    }
}

// A player who has played before keeps what the store holds, also where it chooses nothing.
TEST_F(Startup, StoredSettingsOfAPlayerWhoHasPlayedAreKept)
{
    // Both button groups know -1 as their first button, and 0 stands for no button at all. On a
    // first start such a gap is filled with a choice; here the stored values show that the player
    // has been here before, so the gap stays.
    StoreView::put("AutoMail", number(0), hivekeep::REG_DWORD);
    StoreView::put("HelpText", number(0), hivekeep::REG_DWORD);
    StoreView::put("Scan", number(0), hivekeep::REG_DWORD);
    // Unlike the two zeros above, 0 is a proper value here: it is Mail.
    StoreView::put("GameStyle", number(0), hivekeep::REG_DWORD);
    start();
    EXPECT_EQ(selectedIn("OptSet4", 3), 0) << "Mail";
    EXPECT_EQ(selectedIn("OptSet1", 2), -1) << "neither Auto nor Manual";
    EXPECT_EQ(selectedIn("OptSet2", 2), -1) << "neither On nor Off";
    EXPECT_FALSE(control<QCheckBox>(madePane(), "Chk_Scan").isChecked());
}

// F1 shows the rules in the help window, whether pointing at controls explains them or not.
TEST_F(Startup, F1ShowsTheRulesInTheHelpWindow)
{
    // -1 is the stored form of On, and 0 leaves neither button selected; the key has to work with
    // both.
    for (int help : {0, -1}) {
        StoreView::put("HelpText", number(help), hivekeep::REG_DWORD);
        GameWindow& g = start();
        g.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&g));
        QTest::keyClick(&g, Qt::Key_F1);
        // Fatal, because the lines below go through this pointer.
        ASSERT_TRUE(g.contextHelp().existingBalloon()) << help;
        EXPECT_TRUE(g.contextHelp().existingBalloon()->isVisible()) << help;
        EXPECT_EQ(g.contextHelp().existingBalloon()->objectName(), QStringLiteral("HelpForm"));
        EXPECT_TRUE(g.contextHelp().existingBalloon()->textLabel()->text().contains(
            QStringLiteral("The first player to get 5 in a row, down, across or diagonally, wins")))
            << help;
    }
}

TEST_F(Startup, HelpTextsNameTheMailAccountAndKeepEveryOtherWord)
{
    GameWindow& g = start();
    int filled = 0;
    // The texts are kept by code in a table with gaps. Counting the filled places notices a text
    // that got lost or was added, which the comparisons of single texts below would miss.
    for (int code = 0; code < 101; ++code)
        filled += g.contextHelp().texts()[static_cast<size_t>(code)].isEmpty() ? 0 : 1;
    EXPECT_EQ(filled, 19);
    EXPECT_EQ(g.contextHelp().texts()[15],
              QStringLiteral("Press and hold this bar to move the Kestrin' board around on your desktop."));
    // The empty places are visited as well and pass, since they contain nothing.
    for (const QString& t : g.contextHelp().texts()) {
        EXPECT_FALSE(t.contains(QStringLiteral("Exchange"))) << t.toStdString();
        EXPECT_FALSE(t.contains(QStringLiteral("Outlook"))) << t.toStdString();
        EXPECT_FALSE(t.contains(QStringLiteral("inbox on the desktop"))) << t.toStdString();
        // A mail account is set up, never installed or clicked like a mail program.
        EXPECT_FALSE(t.contains(QStringLiteral("install"), Qt::CaseInsensitive)) << t.toStdString();
        EXPECT_FALSE(t.contains(QStringLiteral("click your mail account"))) << t.toStdString();
    }
    EXPECT_EQ(g.contextHelp().texts()[21],
              QStringLiteral("If you wish to have Kestrin' automatically send each move to your opponent via mail, set "
                             "the Mail option to 'Auto'.  To use this option your mail account must be set up: press "
                             "'Account...' on the Send frame of the options and enter your address, servers and user "
                             "name. For best performance log on to mail before you play Kestrin'."));
    EXPECT_EQ(g.contextHelp().texts()[22],
              QStringLiteral("Select this option if you wish to manually mail the current game file to your opponent. "
                             "This should be done if you don't have your mail account set up or if the Auto option "
                             "doesn't work."));
    EXPECT_TRUE(g.contextHelp().texts()[24].endsWith(QStringLiteral("who's' turn it is).")));
}

// Written beside the rest of the start, so that a first start does not keep the player waiting;
// the start is finished once they are.
TEST_F(Startup, FileTypeEntriesAndTheDesktopAssociationNameTheProgramsRealPath)
{
    start();
    const auto HKCR = RootKeys::HKEY_CLASSES_ROOT;
    // The entries are written beside the start, so without this wait the checks could read them
    // before they are there.
    finishStartUp();
    const std::string program = programRealPath().toStdString();
    // The entries form a chain: the extension's value names the class key "Kestrin'", and below
    // that key lie the description, the open command and the icon. A break in the first link would
    // leave the others without effect.
    EXPECT_EQ(StoreView::get("", HKCR, ".kgm"), text("Kestrin'"));
    EXPECT_EQ(StoreView::get("", HKCR, "Kestrin'"), text("Kestrin' Save Game"));
    // The %1 is replaced by the path of the opened file, which reaches the program as its
    // command-line argument.
    EXPECT_EQ(StoreView::get("", HKCR, "Kestrin'\\Shell\\open\\command"), hivekeep::Variant(program + " %1"));
    EXPECT_EQ(StoreView::get("", HKCR, "Kestrin'\\DefaultIcon"), hivekeep::Variant(program + ",0"));

    // Only the beginning of the Exec line is compared, the program's path; what follows it is left
    // open here.
    EXPECT_TRUE(
        dataFile(QStringLiteral("applications/org.ambrel.Kestrin.desktop")).contains(("Exec=" + program).c_str()));
    EXPECT_TRUE(dataFile(QStringLiteral("mime/packages/kestrin.xml")).contains("*.kgm"));
    EXPECT_FALSE(dataFile(QStringLiteral("icons/hicolor/scalable/mimetypes/application-x-kestrin-game.svg")).isEmpty());
}

TEST_F(Startup, TheAssociationIsWrittenOnceAndMendedWhenItDiffers)
{
    start();
    finishStartUp();
    const QString entry = m_dir.filePath(QStringLiteral("data/applications/org.ambrel.Kestrin.desktop"));
    const QString mime = m_dir.filePath(QStringLiteral("data/mime/packages/kestrin.xml"));
    // A month back, so that any rewriting shows in the file's time however coarsely the file
    // system keeps it.
    const QDateTime long_ago = QDateTime::currentDateTimeUtc().addDays(-30);
    for (const QString& f : {entry, mime}) {
        QFile file(f);
        // The time can only be set on an open file. ReadWrite keeps the content, whereas WriteOnly
        // alone would empty the file and make the next start mend it.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(long_ago, QFileDevice::FileModificationTime));
    }
    // The entry as the program wrote it, for the byte-by-byte comparison after the mending.
    const QByteArray good = dataFile(QStringLiteral("applications/org.ambrel.Kestrin.desktop"));

    start();  // unchanged: nothing rewritten
    finishStartUp();
    // Compared in whole seconds, as file systems differ in the fractions they keep.
    EXPECT_EQ(QFileInfo(entry).lastModified().toSecsSinceEpoch(), long_ago.toSecsSinceEpoch());
    EXPECT_EQ(QFileInfo(mime).lastModified().toSecsSinceEpoch(), long_ago.toSecsSinceEpoch());

    {  // another program took the entry over: the next start mends it, and only it
        // The block closes the file, and so writes the foreign entry out, before the next start
        // reads it.
        QFile file(entry);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[Desktop Entry]\nExec=/somewhere/else %f\n");
    }
    start();
    finishStartUp();
    EXPECT_EQ(dataFile(QStringLiteral("applications/org.ambrel.Kestrin.desktop")), good);
    // The old time is still there, so mending the entry did not touch the file beside it.
    EXPECT_EQ(QFileInfo(mime).lastModified().toSecsSinceEpoch(), long_ago.toSecsSinceEpoch());
}

// Each setting is read by itself: a value that does not convert leaves its target as designed
// (help "On" selected, boxes clear; the style the program plays, Mail), and the store keeps
// what it held.
TEST_F(Startup, EachSettingIsReadOnItsOwnAndOddValuesAreLeftInTheStore)
{
    // One value as it is put into the store. The same value is compared with the store again after
    // the start.
    struct Stored {
        const char* name;
        hivekeep::Variant value;
        int32_t type;
    };
    // What a start makes of the stored values. The style appears twice, as the selected button and
    // as the number the board plays, because the two can differ: a stored 7 is played as 7 but
    // shown on button 2.
    struct Case {
        const char* what;
        std::vector<Stored> stored;
        int autoManual, onOff, style;  // selected index, -1 none
        int gameStyle;
        bool scan, sleep, popup;
    };
    using hivekeep::REG_DWORD;
    using hivekeep::REG_SZ;
    // A value that is absent and one that does not convert are different things. Without HelpText
    // neither button is selected (-1), but the text "On" is no number and leaves the button as
    // designed (0). For the boxes 1 counts, also as the text " 1 ", while 5 and -1 leave them
    // clear. A style of 256 does not fit a byte and leaves 0, Mail.
    const std::vector<Case> cases = {
        {"everything stored as the exit writes it",
         {{"AutoMail", number(-1), REG_DWORD},
          {"HelpText", number(-1), REG_DWORD},
          {"Scan", number(1), REG_DWORD},
          {"Sleep", number(1), REG_DWORD},
          {"Auto-Popup", number(1), REG_DWORD},
          {"GameStyle", number(1), REG_DWORD}},
         0,
         0,
         1,
         1,
         true,
         true,
         true},
        {"a style of 7 selects Single Player",
         {{"GameStyle", number(7), REG_DWORD}},
         -1,
         -1,
         2,
         7,
         false,
         false,
         false},
        {"the style's name in any case", {{"GAMESTYLE", number(2), REG_DWORD}}, -1, -1, 2, 2, false, false, false},
        {"numbers written as text by hand",
         {{"AutoMail", text("-1"), REG_SZ}, {"Scan", text(" 1 "), REG_SZ}, {"GameStyle", text("1"), REG_SZ}},
         0,
         -1,
         1,
         1,
         true,
         false,
         false},
        {"values of the wrong kind leave their targets alone",
         {{"AutoMail", text("yes"), REG_SZ},
          {"HelpText", text("On"), REG_SZ},
          {"Scan", number(5), REG_DWORD},
          {"Sleep", number(-1), REG_DWORD},
          {"GameStyle", text("Local"), REG_SZ},
          {"Name", number(12), REG_DWORD}},
         -1,
         0,
         0,
         0,
         false,
         false,
         false},
        {"a style beyond a byte is no style",
         {{"GameStyle", number(256), REG_DWORD}},
         -1,
         -1,
         0,
         0,
         false,
         false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir store;
        // Each case gets a store of its own; values of an earlier case would otherwise fill the
        // gaps of a later one.
        qputenv("XDG_CONFIG_HOME", store.path().toUtf8());
        for (const Stored& s : c.stored)
            StoreView::put(s.name, s.value, s.type);
        GameWindow& g = start();
        EXPECT_EQ(selectedIn("OptSet1", 2), c.autoManual);
        EXPECT_EQ(selectedIn("OptSet2", 2), c.onOff);
        EXPECT_EQ(selectedIn("OptSet4", 3), c.style);
        // Compared as numbers, since the model may hold one, such as 7, for which there is no
        // button.
        EXPECT_EQ(int(g.model().style()), c.gameStyle);
        EXPECT_EQ(control<QCheckBox>(madePane(), "Chk_Scan").isChecked(), c.scan);
        EXPECT_EQ(control<QCheckBox>(madePane(), "Chk_Slp").isChecked(), c.sleep);
        EXPECT_EQ(control<QCheckBox>(madePane(), "Chk_APop").isChecked(), c.popup);
        // Sleeping is a way of waiting for the reply, so its box can be used only while Scan is
        // checked. A clear Scan disables it whatever is stored for Sleep.
        EXPECT_EQ(isOwnEnabled(&control<QCheckBox>(madePane(), "Chk_Slp")), c.scan);
        EXPECT_TRUE(m_prompt->shown.empty());
        // Nothing is corrected at the start: even "yes" for AutoMail is still there afterwards.
        for (const Stored& s : c.stored)
            EXPECT_EQ(StoreView::get(s.name), s.value) << s.name;
        // The window goes before the case's temporary store is removed at the end of the round.
        m_game.reset();
    }
}

// A stored style that is no game style at all leaves the program playing Mail: the pane shows
// Mail, with its mailing options open, and closing it keeps Mail in the store.
TEST_F(Startup, AStyleThatCannotBeReadShowsAndKeepsMail)
{
    // The two values lie just outside the range of a byte, one above 255 and one below 0.
    for (const int32_t stored : {256, -1}) {
        SCOPED_TRACE(stored);
        QTemporaryDir store;
        qputenv("XDG_CONFIG_HOME", store.path().toUtf8());
        StoreView::put("GameStyle", number(stored), hivekeep::REG_DWORD);
        GameWindow& g = start();
        EXPECT_EQ(int(g.model().style()), 0);
        EXPECT_EQ(selectedIn("OptSet4", 3), 0) << "Mail";
        // Scanning belongs to Mail, so an enabled box shows that the pane has really taken the
        // style and does not merely show its button.
        EXPECT_TRUE(isOwnEnabled(&control<QCheckBox>(madePane(), "Chk_Scan")));
        // The first trigger opens the pane and the second closes it. Closing is what stores the
        // settings, so the unreadable number is replaced by 0 only now, not at the start.
        control<QAction>(g, "actOptions").trigger();
        control<QAction>(g, "actOptions").trigger();
        EXPECT_EQ(StoreView::get("GameStyle"), number(0));
        EXPECT_EQ(int(g.model().style()), 0);
        m_game.reset();
    }
}

TEST_F(Startup, TextSettingsReachTheirBoxesAndTheNewGameDialog)
{
    StoreView::put("SaveFilePath", hivekeep::Variant(path().toStdString()), hivekeep::REG_SZ);
    // A letter outside ASCII shows whether the text survives the way through the store.
    StoreView::put("Name", text("Åsa"), hivekeep::REG_SZ);
    StoreView::put("LastOpponentEMail", text("bob@example.test"), hivekeep::REG_SZ);
    GameWindow& g = start();
    EXPECT_EQ(control<QLineEdit>(g, "Txt_FilePath").text(), path());
    EXPECT_EQ(control<QLineEdit>(g, "Txt_FilePath").toolTip(), path());
    EXPECT_EQ(g.model().userName(), QStringLiteral("Åsa"));
    EXPECT_EQ(control<QLineEdit>(madePane(), "Txt_Email").text(), QStringLiteral("bob@example.test"));
    // One stored address serves two places: the pane's box and the dialog for a new mail game.
    EXPECT_EQ(g.mailGameDialog().opponentAddressEdit()->text(), QStringLiteral("bob@example.test"));
}

// Tests of a start that finds a game waiting for the opponent's move. The store holds the
// reference to that game, the game file the board and the names.
class Resume : public Startup {
protected:
    // Stores what the offer depends on. The start time says that a game waits and later identifies
    // its mails, Scan is on, Sleep chooses between sleep mode and wait mode, and the file supplies
    // the opponent's name for the question.
    void storeWaitingGame(const char* startTime, int sleep, const QString& file)
    {
        StoreView::put("CurrentGame", text(startTime), hivekeep::REG_SZ);
        StoreView::put("Scan", number(1), hivekeep::REG_DWORD);
        StoreView::put("Sleep", number(sleep), hivekeep::REG_DWORD);
        StoreView::put("SaveFilePath", hivekeep::Variant(file.toStdString()), hivekeep::REG_SZ);
    }
};

TEST_F(Resume, TheOfferAndItsAnswers)
{
    struct Case {
        int sleep;
        int answer;
        const char* text;
    };
    // Both modes with both answers. The mode changes only one word of the question; the answer
    // decides whether anything is resumed.
    const Case cases[] = {
        {1, Prompt::Ok,
         "Kestrin' is about to go into sleep mode and await the next move from Bob in the current game."},
        {0, Prompt::Ok, "Kestrin' is about to go into wait mode and await the next move from Bob in the current game."},
        {1, Prompt::Cancel,
         "Kestrin' is about to go into sleep mode and await the next move from Bob in the current game."},
        {0, Prompt::Cancel,
         "Kestrin' is about to go into wait mode and await the next move from Bob in the current game."},
    };
    writeGame(path(), 3, 2, "Ann", "Bob", 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sleep) + "/" + std::to_string(c.answer));
        storeWaitingGame("14:03:27", c.sleep, path());
        // The second argument holds the answers the prompt gives, so the question is answered
        // during the start and no player is needed.
        GameWindow& g = start({}, {c.answer});
        ASSERT_EQ(m_prompt->shown.size(), 1u);
        EXPECT_EQ(m_prompt->shown[0].text, QString::fromUtf8(c.text));
        EXPECT_EQ(m_prompt->shown[0].title, QStringLiteral("Resuming Current Game"));
        EXPECT_EQ(m_prompt->shown[0].buttons, Prompt::OkCancel);
        // The file is read before the question is put, so the opponent's name is in the model
        // whatever the answer was.
        EXPECT_EQ(g.model().player2Name(), QStringLiteral("Bob"));
        // The window gets its place at its first activation, not during the start.
        EXPECT_FALSE(g.activation().windowPlaced());
        if (c.answer == Prompt::Cancel) {
            // Declining drops the waiting game: its start time is cleared, no timer runs, and the
            // tray and window look as after an ordinary start.
            EXPECT_TRUE(g.model().startTime().isEmpty());
            EXPECT_FALSE(g.replyScan().ticking());
            EXPECT_EQ(g.tray().icon().shownTipText(), QStringLiteral("Kestrin'"));
            EXPECT_TRUE(g.isVisible());
            continue;
        }
        EXPECT_EQ(g.model().startTime(), QStringLiteral("14:03:27"));
        EXPECT_EQ(g.replyScan().phase(), kestrin::session::ReplyScan::Phase::Scanning);
        EXPECT_TRUE(g.replyScan().ticking());
        if (c.sleep) {
            EXPECT_EQ(g.tray().icon().shownTipText(), QStringLiteral("Kestrin' - Sleeping"));
            EXPECT_EQ(g.tray().animation(), TrayPresenter::Animation::Sleep);
            // Without a notification area the sleeping window is minimised, never lost.
            if (IconTray::available()) {
                EXPECT_FALSE(g.isVisible());
                EXPECT_TRUE(g.replyScan().asleepInTray());
            } else {
                EXPECT_TRUE(g.isMinimized());
                EXPECT_FALSE(g.replyScan().asleepInTray());
            }
            // Nothing may pop up beside a sleeping program; no balloon at all is as good as a
            // hidden one.
            EXPECT_TRUE(!g.contextHelp().existingBalloon() || g.contextHelp().existingBalloon()->isHidden());
        } else {
            EXPECT_EQ(g.tray().icon().shownTipText(), QStringLiteral("Kestrin' - Waiting"));
            EXPECT_EQ(g.tray().animation(), TrayPresenter::Animation::Wait);
            EXPECT_TRUE(g.isVisible());
            EXPECT_FALSE(g.isMinimized());
        }
        m_game.reset();
    }
}

// Start-up puts nothing on the screen but the main window, by every way through it: other
// windows are made, or shown never to be seen, and a window manager would map each shown one.
TEST_F(Resume, NoOtherWindowIsShownOnTheWayThroughStartUp)
{
    // Installed on the application, this filter sees the events of every object and notes the
    // top-level widgets that get shown; child widgets are left out by isWindow(). It returns
    // false, so the events take their usual way.
    struct ShownWindows : QObject {
        QStringList names;
        bool eventFilter(QObject* object, QEvent* event) override
        {
            if (event->type() == QEvent::Show && object->isWidgetType() && static_cast<QWidget*>(object)->isWindow())
                names << object->objectName();
            return false;
        }
    };
    struct Case {
        const char* name;
        int sleep;  // -1: no waiting game stored
        int answer;
        bool withFile;
    };
    // The order matters: the waiting game is not taken out of the store again, so the two cases
    // without one have to come first.
    const Case cases[] = {
        {"first start", -1, 0, false},
        {"a game file on the command line", -1, 0, true},
        {"resumed, waiting", 0, Prompt::Ok, false},
        {"resumed, asleep", 1, Prompt::Ok, false},
        {"resume declined", 1, Prompt::Cancel, false},
    };
    writeGame(path(), 3, 2, "Ann", "Bob", 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.sleep >= 0)
            storeWaitingGame("14:03:27", c.sleep, path());
        ShownWindows shown;
        qApp->installEventFilter(&shown);
        GameWindow& g = start(c.withFile ? QStringList{path()} : QStringList{}, {c.answer});
        // The filter covers the start alone and is taken off before the later checks and the end
        // of the round, where it is destroyed.
        qApp->removeEventFilter(&shown);
        // A window may be shown more than once on the way; only which windows appeared matters
        // here.
        shown.names.removeDuplicates();
        shown.names.sort();
        // A window that is hidden at the end, asleep in the tray, must not have flashed up before,
        // so the list has to be empty. In the other cases it holds the board and nothing else.
        EXPECT_EQ(shown.names.join(u' ').toStdString(), g.isHidden() ? "" : "TheGame");
        // A second look, at the native windows this time: a widget that was made but not shown has
        // no handle, or one that is not visible.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w == &g)
                continue;
            EXPECT_TRUE(!w->windowHandle() || !w->windowHandle()->isVisible()) << w->objectName().toStdString();
        }
        m_game.reset();
    }
}

TEST_F(Resume, TheResumedGameScansForTheReplyAtTheTimersTick)
{
    for (const int sleep : {0, 1}) {
        SCOPED_TRACE(sleep);
        // Ann's board as she mailed her move on 44.
        kestrin::game::GameFileContents board = gameFileOf(1, 2, "Ann", "Bob", 0);
        // The cell of her latest move holds "10". In the reply below the same cell has become "1",
        // and Bob's new move on 45 stands there as "20".
        board.cells[44] = "10";
        board.gameStartTime = "14:03:27";
        int stones = 0;
        ASSERT_TRUE(kestrin::game::saveGameFile(path(), board, stones));
        storeWaitingGame("14:03:27", sleep, path());
        // -1 is Auto, without which the program would not look for the reply by mail.
        StoreView::put("AutoMail", number(-1), hivekeep::REG_DWORD);
        GameWindow& g = start({}, {Prompt::Ok});
        ASSERT_TRUE(g.replyScan().waitingForReply());

        QTemporaryDir fetched;
        FakeInbox inbox(fetched.path());
        kestrin::game::GameFileContents reply = board;
        reply.cells[44] = "1";
        reply.cells[45] = "20";
        reply.turnNumber = 2;
        reply.currentPlayer = 1;
        // The subject ends in the start time, which matches CurrentGame in the store and so ties
        // the mail to this game. The 11 is the mail's number, by which its deletion is checked
        // below.
        inbox.inbox = {{11, "Kestrin' Game: 14:03:27", reply, {}}};
        g.session().setMailService(&inbox);
        // The tick is given by hand, so the test need not wait for the timer.
        g.replyScan().tick();
        // The search ends some time after the tick, so its outcome may be checked only once the
        // mail has settled.
        ASSERT_TRUE(mailSettled(g));
        EXPECT_EQ(inbox.finds, 1);
        // A program asleep in the tray reports the turn by its tip. An open window has the reply
        // on its board already, Blue on 45, and the mail is deleted from the inbox.
        if (sleep && IconTray::available()) {
            EXPECT_EQ(g.tray().icon().shownTipText(), QStringLiteral("Kestrin' - Your Turn"));
        } else {
            EXPECT_EQ(g.model().stone(kestrin::game::cellAt(45)), kestrin::game::Stone::Blue);
            EXPECT_EQ(inbox.deleted, std::vector<uint32_t>{11});
        }
        // With the reply found, the search is over in both modes.
        EXPECT_FALSE(g.replyScan().ticking());
        // The one message is the offer at the start, so the arrival of the reply asked nothing.
        EXPECT_TRUE(m_prompt->shown.size() == 1u) << m_prompt->texts().join(u'|').toStdString();
        // The inbox lives only until the end of this round, so the session lets go of it first.
        g.session().setMailService(nullptr);
        m_game.reset();
    }
}

TEST_F(Resume, NoOfferForAShortStartTimeAndAnEmptyNameForAMissingFile)
{
    // "1:0" is too short for a start time, and that alone prevents the offer, although Scan and
    // the file are stored as usual.
    storeWaitingGame("1:0", 0, path());
    start();
    EXPECT_TRUE(m_prompt->shown.empty());

    storeWaitingGame("14:03:27", 0, m_dir.filePath(QStringLiteral("no such folder/game.kgm")));
    GameWindow& g = start({}, {Prompt::Ok});
    ASSERT_EQ(m_prompt->shown.size(), 1u);
    // The two blanks after "from" are right: without a file there is no name to put between them.
    EXPECT_EQ(
        m_prompt->shown[0].text,
        QStringLiteral("Kestrin' is about to go into wait mode and await the next move from  in the current game."));
    // The search needs the start time and not the file, so a missing file does not keep the game
    // from being resumed.
    EXPECT_EQ(g.replyScan().phase(), kestrin::session::ReplyScan::Phase::Scanning);
    EXPECT_TRUE(g.replyScan().ticking());
}

// Both are present here, a waiting game against Bob and a file with Carl on the command line. The
// argument wins: no question is put, no timer runs, and the box for the path takes the argument's
// file.
TEST_F(Resume, AGameFileOnTheCommandLineIsLoadedInstead)
{
    const QString other = path(QStringLiteral("from mail.kgm"));
    writeGame(other, 4, 1, "Ann", "Carl", 1);
    writeGame(path(), 3, 2, "Ann", "Bob", 0);
    storeWaitingGame("14:03:27", 1, path());
    GameWindow& g = start({other});
    EXPECT_TRUE(m_prompt->shown.empty()) << m_prompt->texts().join(u'|').toStdString();
    EXPECT_EQ(control<QLineEdit>(g, "Txt_FilePath").text(), other);
    EXPECT_EQ(g.model().player2Name(), QStringLiteral("Carl"));
    EXPECT_EQ(control<QLabel>(g, "Lbl_Turn").text(), QStringLiteral("Turn# 4"));
    EXPECT_FALSE(g.replyScan().ticking());
    EXPECT_TRUE(g.isVisible());
}

TEST_F(Resume, ArgumentsThatAreNoGameFileAreReportedAndStartUpGoesOn)
{
    writeGame(path(), 3, 2, "Ann", "Bob", 0);
    // A file that exists but holds only five bytes, to tell "not found" from "found, but no game".
    QFile tiny(path(QStringLiteral("notes.txt")));
    ASSERT_TRUE(tiny.open(QIODevice::WriteOnly));
    tiny.write("hello");
    tiny.close();
    struct Case {
        QStringList arguments;
        QString message;
        bool loaded;
    };
    const QString missing = path(QStringLiteral("missing.kgm"));
    // Three arguments that cannot be loaded, each with its own reason, and one pair. Of the pair
    // the first file is opened; the second does not exist, yet the message is about the number of
    // files and not about the missing one.
    const std::vector<Case> cases = {
        {{missing},
         QStringLiteral("The game file %1 could not be found. Kestrin' starts without it.").arg(missing),
         false},
        {{m_dir.path()},
         QStringLiteral("%1 is a folder, not a Kestrin' game file. Kestrin' starts without it.").arg(m_dir.path()),
         false},
        {{tiny.fileName()},
         QStringLiteral("%1 is not a Kestrin' game file. Kestrin' starts without it.").arg(tiny.fileName()),
         false},
        {{path(), missing},
         QStringLiteral("Kestrin' opens one game file at a time; only %1 is opened.").arg(path()),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        // This file is never written. The offer comes all the same, since it depends on the stored
        // start time.
        storeWaitingGame("14:03:27", 0, path(QStringLiteral("waiting.kgm")));
        // The first answer is for the message about the argument, the second declines the offer to
        // resume. The pair of files uses only the first.
        GameWindow& g = start(c.arguments, {Prompt::Ok, Prompt::Cancel});
        ASSERT_GE(m_prompt->shown.size(), 1u);
        EXPECT_EQ(m_prompt->shown[0].text, c.message);
        // Looked at in every case, as the path is also the second argument of the pair.
        EXPECT_FALSE(QFileInfo::exists(missing)) << "nothing is created for a missing file";
        if (c.loaded) {
            EXPECT_EQ(control<QLineEdit>(g, "Txt_FilePath").text(), path());
            // The first file was loaded, so the waiting game is not offered after it.
            EXPECT_EQ(m_prompt->shown.size(), 1u);
        } else {
            // Start-up goes on as without an argument: the waiting game is offered.
            ASSERT_EQ(m_prompt->shown.size(), 2u);
            EXPECT_EQ(m_prompt->shown[1].title, QStringLiteral("Resuming Current Game"));
        }
        EXPECT_TRUE(g.isVisible());
        m_game.reset();
    }
}

// A pixel is 15 twips here, so the limits are 800 by 600 pixels. Each axis is decided by itself:
// at 800 the left edge is (800 - 484) / 2 = 158, at 799 it is 0, while the top stays (600 - 368) /
// 2 = 116. On the second screen its own left edge is added: 1920 + (1280 - 484) / 2 = 2318.
TEST(Placing, CentredOnScreensOfAtLeast12000By9000Twips)
{
    const QSize window(484, 368);
    struct Case {
        QRect screen;
        QPoint at;
    };
    const Case cases[] = {
        {QRect(0, 0, 800, 600), QPoint(158, 116)},              // 12000 by 9000 twips
        {QRect(0, 0, 799, 600), QPoint(0, 116)},                // 11985 twips wide
        {QRect(0, 0, 800, 599), QPoint(158, 0)},                // 8985 twips high
        {QRect(1920, 0, 1280, 1024), QPoint(1920 + 398, 328)},  // a second screen
    };
    for (const Case& c : cases)
        EXPECT_EQ(placedPosition(c.screen, window), c.at) << c.screen.width() << "x" << c.screen.height();
}

TEST_F(Startup, TheFirstActivationPlacesTheWindowAndShowsTheWelcome)
{
    // The welcome is a window of its own that follows the board onto the screen: the window
    // has painted before it shows, although the activation may come first.
    struct WelcomeAfterPaint : QObject {
        // Null until start() has returned the window; paints before that are not counted.
        const QWidget* window = nullptr;
        bool windowPainted = false;
        // Empty until the help window is first shown. Only that first time is recorded, so a later
        // showing cannot turn a false into a true.
        std::optional<bool> paintedBeforeWelcome;
        bool eventFilter(QObject* object, QEvent* event) override
        {
            if (!object->isWidgetType())
                return false;
            // Paint events go to single widgets; window() leads from a child to its top-level
            // window, so a painted button counts as the board being painted.
            const QWidget* shown = static_cast<QWidget*>(object)->window();
            if (event->type() == QEvent::Paint && shown == window)
                windowPainted = true;
            if (event->type() == QEvent::Show && object->objectName() == QStringLiteral("HelpForm") &&
                !paintedBeforeWelcome)
                paintedBeforeWelcome = windowPainted;
            return false;
        }
    } order;
    // Installed before the start, so that a welcome shown too early would be caught and recorded
    // as false.
    qApp->installEventFilter(&order);
    StoreView::put("HelpText", number(-1), hivekeep::REG_DWORD);
    GameWindow& g = start();
    order.window = &g;
    g.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&g));
    const QRect screen = g.screen()->geometry();
    // The same function as in the test above, here with the real frame; the size includes the
    // window manager's border.
    EXPECT_EQ(g.frameGeometry().topLeft(), placedPosition(screen, g.frameGeometry().size()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return welcomeShown(g); }));
    qApp->removeEventFilter(&order);
    // An optional holding true is demanded: an empty one would mean that the filter never saw the
    // welcome.
    EXPECT_EQ(order.paintedBeforeWelcome, std::optional<bool>(true));
    auto& help = static_cast<HelpBalloon&>(*g.contextHelp().existingBalloon());
    EXPECT_EQ(help.textLabel()->text(), HelpBalloon::welcomeText());
    // bottom() is the last row inside the window, so the first row below it is one further down.
    // 80 twips at 15 to the pixel are a little over 5, and the balloon begins 5 pixels higher than
    // that row.
    EXPECT_EQ(help.geometry().top(), g.geometry().bottom() + 1 - 5) << "overlaps the bottom edge by 80 twips";
    EXPECT_EQ(help.geometry().left(), g.geometry().left());
    EXPECT_TRUE(control<QLabel>(g, "Pic_Hlp").isVisible());
    // The balloon never keeps the focus: the player goes on where the window put it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &g; }));
    EXPECT_EQ(QApplication::focusWidget(), &control<QPushButton>(g, "Btn_New"));

    // Later activations leave the window where the player put it, but a pending invitation
    // takes the focus every time.
    g.move(g.pos() + QPoint(40, 30));
    // Read back after the move, so that a second placing would show as a difference at the end.
    const QPoint moved = g.pos();
    kestrin::game::GameFileContents invitation;
    // Player 2 is to move in the first turn, one stone lies on the board, and only player 1 has
    // been given a name.
    invitation.turnNumber = 1;
    invitation.currentPlayer = 2;
    invitation.cells[44] = "10";
    invitation.player1Name = "Ann";
    int stones = 0;
    ASSERT_TRUE(kestrin::game::saveGameFile(path(QStringLiteral("invitation.kgm")), invitation, stones));
    // Loading takes its file from this box, so the path is entered before the action is triggered.
    control<QLineEdit>(g, "Txt_FilePath").setText(path(QStringLiteral("invitation.kgm")));
    control<QAction>(g, "actLoad").trigger();
    // Fatal, as the check of the focus below only makes sense with an invitation pending.
    ASSERT_TRUE(g.model().invitationPending());
    g.activateWindow();
    // The main window is what gets activated, yet the dialog has to end up active, which takes a
    // turn of the event loop.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &g.invitationDialog(); }));
    EXPECT_EQ(g.pos(), moved);
}

}  // namespace
