// The exit step and everything that reaches it: the Exit button, close requests from the
// desktop, logging out. What each path writes is read back from the real settings store.
#include "StubMailService.h"
#include "DesktopFixture.h"

#include "mail/MailService.h"
#include "session/ReplyScan.h"
#include "window/app/ExitStep.h"
#include "window/tray/TrayPictures.h"
#include "window/tray/IconTray.h"

#include <QAction>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace kestrin::window;
using namespace kestrin::window::testing;
using hivekeep::REG_DWORD;
using hivekeep::REG_SZ;

namespace {

const QString kMailTurnWarning = QStringLiteral("If you exit Kestrin' while it is your turn in an\n"
                                                "ongoing game you will not be able to continue later on.\n"
                                                "To save the current game, choose 'Cancel', perform your move,\n"
                                                " then press 'Exit'. Exiting now will NOT save the current game!");

// Signing off is the one thing the exit step asks of the mail service; this one is signed on
// and notes what the tray showed meanwhile, and can fail.
class SignedOnMail final : public StubMailService {
public:
    explicit SignedOnMail(IconTray& tray, bool fails = false) : m_tray(tray), m_fails(fails) { session = 7; }
    void signOff() override
    {
        tipWhileSigningOff = m_tray.shownTipText();
        iconAddedWhileSigningOff = m_tray.isAdded();
        session = 0;
        if (m_fails)
            throw kestrin::mail::MailError(32002, "connection lost");
    }

    QString tipWhileSigningOff;
    bool iconAddedWhileSigningOff = false;

private:
    IconTray& m_tray;
    bool m_fails;
};

class Exit : public DesktopFixture {
protected:
    void exitWith(std::deque<int> answers)
    {
        m_prompt->answers = std::move(answers);
        game().controls().actions.exit->trigger();
    }
    // The player's choices, as the options hold them.
    void chooseOptions()
    {
        model().setHelpSwitch(kestrin::settings::HelpSwitch::On);
        model().setGameStyle(kestrin::settings::GameStyle::Local);
        model().setSendMode(kestrin::settings::SendMode::Auto);
        model().setScan(true);
        model().setAutoPopup(true);
        model().setOpponentAddress(QStringLiteral("bob@example.test"));
        game().model().setUserName(QStringLiteral("Åsa"));
        game().controls().filePath->setText(path());
    }
    void waitForReply(const char* startTime)
    {
        game().model().setStartTime(QString::fromUtf8(startTime));
        game().model().setPlayer2Name(QStringLiteral("Bob"));
        game().flows().replyScan->resume(false);
        // As start-up shows a resumed wait on screen.
        game().tray().show(kestrin::session::TrayState::Waiting);
    }
};

TEST_F(Exit, YesWritesEverySettingWithItsTypeAndTheNextStartRestoresThem)
{
    start();
    chooseOptions();
    exitWith({Prompt::Yes});
    ASSERT_EQ(m_prompt->shown.size(), 1u);
    EXPECT_EQ(m_prompt->shown[0].text, QStringLiteral("Are you sure you want to exit Kestrin'?"));
    EXPECT_EQ(m_prompt->shown[0].title, QStringLiteral("Are you leaving me?"));
    EXPECT_EQ(m_ends, 1);
    EXPECT_FALSE(game().tray().icon().isAdded());
    EXPECT_EQ(int(game().model().style()), 1);

    struct Written {
        const char* name;
        int32_t type;
        hivekeep::Variant value;
    };
    const Written written[] = {
        {"SaveFilePath", REG_SZ, hivekeep::Variant(path().toStdString())},
        {"AutoMail", REG_DWORD, number(-1)},
        {"Name", REG_SZ, text("Åsa")},
        {"LastOpponentEMail", REG_SZ, text("bob@example.test")},
        {"HelpText", REG_DWORD, number(-1)},
        {"Scan", REG_DWORD, number(1)},
        {"Sleep", REG_DWORD, number(0)},
        {"Auto-Popup", REG_DWORD, number(1)},
        {"GameStyle", REG_DWORD, number(1)},
        {"CurrentGame", REG_SZ, text("")},
    };
    for (const Written& w : written) {
        EXPECT_EQ(StoreView::type(w.name), w.type) << w.name;
        EXPECT_EQ(StoreView::get(w.name), w.value) << w.name;
    }
    EXPECT_EQ(StoreView::valueCount(), std::size(written));

    // The next start shows all of it again.
    GameWindow& again = start();
    EXPECT_TRUE(pane().controls().helpSwitchButtons[0]->isChecked());
    EXPECT_TRUE(pane().controls().gameStyleButtons[1]->isChecked());
    EXPECT_TRUE(pane().controls().sendModeButtons[0]->isChecked());
    EXPECT_TRUE(pane().controls().scanBox->isChecked());
    EXPECT_FALSE(pane().controls().sleepBox->isChecked());
    EXPECT_TRUE(pane().controls().autoPopUpBox->isChecked());
    EXPECT_EQ(pane().controls().opponentAddressEdit->text(), QStringLiteral("bob@example.test"));
    EXPECT_EQ(again.model().userName(), QStringLiteral("Åsa"));
    EXPECT_EQ(again.controls().filePath->text(), path());
    EXPECT_EQ(int(again.model().style()), 1);
    EXPECT_TRUE(m_prompt->shown.empty());
}

TEST_F(Exit, AStoredStyleOf7IsKeptUntilTheExitWrites2)
{
    StoreView::put("Gamestyle", number(7), REG_DWORD);
    GameWindow& g = start();
    EXPECT_TRUE(pane().controls().gameStyleButtons[2]->isChecked());
    EXPECT_EQ(int(g.model().style()), 7);
    exitWith({Prompt::Yes});
    EXPECT_EQ(int(g.model().style()), 2);
    EXPECT_EQ(StoreView::get("GameStyle"), number(2));
}

TEST_F(Exit, DeclinedExitsWriteNothingAndTheProgramRunsOn)
{
    struct Case {
        const char* what;
        bool mailTurn;
        int answer;
    };
    const Case cases[] = {
        {"No to the question", false, Prompt::No},
        {"Cancel at the Mail-turn warning", true, Prompt::Cancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir store;
        qputenv("XDG_CONFIG_HOME", store.path().toUtf8());
        StoreView::put("Name", text("Ann"), REG_SZ);
        GameWindow& g = start();
        chooseOptions();
        if (c.mailTurn) {
            model().setGameStyle(kestrin::settings::GameStyle::Mail);
            // The local player's turn in a Mail game: the board takes a move.
            g.model().newGame(kestrin::game::GameStyle::Mail, QStringLiteral("Ann"), QString(), g.model().startTime());
        }
        exitWith({c.answer});
        EXPECT_EQ(g.flows().exit->lastResult(), ExitStep::Result::Cancelled);
        EXPECT_EQ(m_ends, 0);
        EXPECT_TRUE(g.tray().icon().isAdded());
        EXPECT_EQ(StoreView::valueCount(), 1u);
        EXPECT_EQ(StoreView::get("Name"), text("Ann"));
        // The next press asks again.
        exitWith({c.mailTurn ? Prompt::Ok : Prompt::Yes});
        EXPECT_EQ(m_ends, 1);
        m_game.reset();
    }
}

TEST_F(Exit, OkAtTheMailTurnWarningWritesOnlyTheEmptyCurrentGame)
{
    StoreView::put("CurrentGame", text("09:00:00"), REG_SZ);
    StoreView::put("AutoMail", number(0), REG_DWORD);
    StoreView::put("SaveFilePath", hivekeep::Variant(path().toStdString()), REG_SZ);
    GameWindow& g = start({}, {Prompt::Cancel});  // not resumed
    g.model().setStartTime(QStringLiteral("10:11:12"));
    chooseOptions();  // changed since the pane last closed: lost on this path
    model().setGameStyle(kestrin::settings::GameStyle::Mail);
    g.model().newGame(kestrin::game::GameStyle::Mail, QStringLiteral("Åsa"), QString(), g.model().startTime());
    exitWith({Prompt::Ok});
    ASSERT_EQ(m_prompt->shown.size(), 2u);
    EXPECT_EQ(m_prompt->shown[1].text, kMailTurnWarning);
    EXPECT_EQ(m_prompt->shown[1].title, QString()) << "the application title";
    EXPECT_EQ(m_prompt->shown[1].buttons, Prompt::OkCancel);
    EXPECT_EQ(m_ends, 1);
    EXPECT_FALSE(g.tray().icon().isAdded());
    EXPECT_TRUE(g.model().startTime().isEmpty());
    EXPECT_EQ(StoreView::get("CurrentGame"), text(""));
    EXPECT_EQ(StoreView::get("AutoMail"), number(0));
    EXPECT_EQ(StoreView::valueCount(), 3u);
}

TEST_F(Exit, WhileWaitingForTheReplyThePlayerChoosesWhetherToResume)
{
    struct Case {
        int answer;
        std::optional<std::string> currentGame;  // nothing: not written
        bool ends;
    };
    const Case cases[] = {
        {Prompt::Yes, "10:11:12", true},
        {Prompt::No, "", true},
        {Prompt::Cancel, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        QTemporaryDir store;
        qputenv("XDG_CONFIG_HOME", store.path().toUtf8());
        GameWindow& g = start();
        chooseOptions();
        waitForReply("10:11:12");
        ASSERT_EQ(g.tray().animation(), TrayPresenter::Animation::Wait);
        exitWith({Prompt::Yes, c.answer});
        ASSERT_EQ(m_prompt->shown.size(), 2u);
        EXPECT_EQ(m_prompt->shown[1].title, QStringLiteral("You are in the Middle of a Game!"));
        EXPECT_EQ(m_prompt->shown[1].text,
                  QStringLiteral("You are in the middle of a game with Bob. Do you want to resume the current game "
                                 "the next time you start Kestrin'?"));
        EXPECT_EQ(m_prompt->shown[1].buttons, Prompt::YesNoCancel);
        EXPECT_EQ(m_ends, c.ends ? 1 : 0);
        EXPECT_EQ(g.flows().exit->lastResult(), c.ends ? ExitStep::Result::Ended : ExitStep::Result::Cancelled);
        // An ended program animates nothing more; a cancelled exit leaves the wait as it was.
        EXPECT_EQ(g.tray().animation(), c.ends ? TrayPresenter::Animation::None : TrayPresenter::Animation::Wait);
        // The settings are written before the question, whatever its answer.
        EXPECT_EQ(StoreView::get("GameStyle"), number(1));
        if (c.currentGame)
            EXPECT_EQ(StoreView::get("CurrentGame"), hivekeep::Variant(*c.currentGame));
        else
            EXPECT_EQ(StoreView::type("CurrentGame"), std::nullopt);
        m_game.reset();
    }
}

TEST_F(Exit, SigningOffMailShowsInTheTrayBeforeTheIconGoes)
{
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "sign-off fails" : "sign-off works");
        GameWindow& g = start();
        SignedOnMail mail(g.tray().icon(), fails);
        pane().setMailService(&mail);
        exitWith({Prompt::Yes});
        EXPECT_EQ(mail.tipWhileSigningOff, QStringLiteral("Kestrin' - Signing Off Mail..."));
        EXPECT_TRUE(mail.iconAddedWhileSigningOff);
        EXPECT_EQ(mail.sessionId(), 0);
        EXPECT_FALSE(g.tray().icon().isAdded());
        EXPECT_EQ(m_ends, 1);
        pane().setMailService(nullptr);
        m_game.reset();
    }
}

TEST_F(Exit, CloseRequestsGoThroughTheExitStepAndAreRefusedWhenDeclined)
{
    GameWindow& g = start();
    m_prompt->answers = {Prompt::No};
    EXPECT_FALSE(g.close());
    EXPECT_TRUE(g.isVisible());
    EXPECT_EQ(g.flows().exit->lastResult(), ExitStep::Result::Cancelled);
    EXPECT_EQ(m_ends, 0);
    EXPECT_EQ(m_prompt->shown.back().title, QStringLiteral("Are you leaving me?"));
    // The next request asks again; this time the player leaves.
    m_prompt->answers = {Prompt::Yes};
    EXPECT_TRUE(g.close());
    EXPECT_EQ(m_ends, 1);
    EXPECT_EQ(StoreView::type("CurrentGame"), REG_SZ);
}

TEST_F(Exit, WhileExitIsDisabledACloseIsRefusedAndALogoutStillRunsTheExitStep)
{
    // Exit is held back while a move is being mailed.
    GameWindow& g = start();
    chooseOptions();
    waitForReply("10:11:12");
    g.session().setAllowed({kestrin::session::Command::Exit}, false);
    const size_t asked = m_prompt->shown.size();
    EXPECT_FALSE(g.close());
    EXPECT_TRUE(g.isVisible());
    EXPECT_EQ(m_ends, 0);
    EXPECT_EQ(m_prompt->shown.size(), asked);

    // The session ends anyway: nobody is asked, the settings are written and the game stays
    // resumable.
    EXPECT_FALSE(logOut(g, true));
    EXPECT_EQ(m_prompt->shown.size(), asked);
    EXPECT_EQ(m_ends, 1);
    EXPECT_EQ(StoreView::get("CurrentGame"), text("10:11:12"));
}

TEST_F(Exit, LoggingOutEndsThroughTheExitStep)
{
    // The session lets the program ask: the player may cancel the logout.
    GameWindow& g = start();
    m_prompt->answers = {Prompt::No};
    EXPECT_TRUE(logOut(g, true));
    EXPECT_EQ(m_ends, 0);
    m_prompt->answers = {Prompt::Yes};
    EXPECT_FALSE(logOut(g, true));
    EXPECT_EQ(m_ends, 1);

    // It may not ask: the settings are written and a waiting game stays resumable.
    GameWindow& h = start();
    chooseOptions();
    waitForReply("10:11:12");
    const size_t asked = m_prompt->shown.size();
    EXPECT_FALSE(logOut(h, false));
    EXPECT_EQ(m_prompt->shown.size(), asked);
    EXPECT_EQ(m_ends, 1);
    EXPECT_EQ(StoreView::get("CurrentGame"), text("10:11:12"));
    EXPECT_EQ(StoreView::get("LastOpponentEMail"), text("bob@example.test"));
}

}  // namespace
