// Everything that reaches the session's exit step from the window: the Exit button, close
// requests from the desktop, logging out; and the window's end. The step's questions and what
// each answer writes are the session's own tests; here the next start reads the real store.
#include "StubMailService.h"
#include "Controls.h"
#include "DesktopFixture.h"
#include "RunEvents.h"

#include "mail/MailService.h"
#include "session/ReplyScan.h"
#include "window/app/WindowUtilities.h"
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

// Signing off is the one thing the exit step asks of the mail service; this one is signed on
// and notes what the tray showed meanwhile, and can fail.
class SignedOnMail final : public StubMailService {
public:
    // The non-zero session makes the stub count as signed on. signOff() sets it to 0, which the
    // test reads back through sessionId().
    explicit SignedOnMail(IconTray& tray, bool fails = false) : m_tray(tray), m_fails(fails) { session = 7; }
    void signOff() override
    {
        // The tip and the icon must be noted inside the call: once the exit step returns the icon
        // has been removed, and a later look could not tell what the player saw while waiting.
        tipWhileSigningOff = m_tray.shownTipText();
        iconAddedWhileSigningOff = m_tray.isAdded();
        // Cleared before the throw, so sessionId() is 0 in both variants and one expectation
        // serves the working and the failing sign-off.
        session = 0;
        if (m_fails)
            throw kestrin::mail::MailError(32002, "connection lost");
    }

    QString tipWhileSigningOff;
    bool iconAddedWhileSigningOff = false;

private:
    // A reference to the tray the game owns, so signOff() may only run while that game exists.
    IconTray& m_tray;
    bool m_fails;
};

class Exit : public DesktopFixture {
protected:
    void exitWith(std::deque<int> answers)
    {
        m_prompt->answers = std::move(answers);
        control<QAction>(game(), "actExit").trigger();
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
        control<QLineEdit>(game(), "Txt_FilePath").setText(path());
    }
    void waitForReply(const char* startTime)
    {
        game().model().setStartTime(QString::fromUtf8(startTime));
        game().model().setPlayer2Name(QStringLiteral("Bob"));
        game().replyScan().resume(false);
        // As start-up shows a resumed wait on screen.
        game().tray().show(kestrin::session::TrayState::Waiting);
    }
};

TEST_F(Exit, TheExitButtonEndsTheProgramAndTheNextStartRestoresTheSettings)
{
    start();
    chooseOptions();
    exitWith({Prompt::Yes});
    ASSERT_EQ(m_prompt->shown.size(), 1u);
    EXPECT_EQ(m_prompt->shown[0].title, QStringLiteral("Are you leaving me?"));
    EXPECT_EQ(m_ends, 1);
    EXPECT_TRUE(game().programEnded());
    EXPECT_FALSE(game().tray().icon().isAdded());
    EXPECT_FALSE(game().replyScan().ticking());

    // The next start shows all of it again.
    GameWindow& again = start();
    EXPECT_TRUE(optionButton(madePane(), "OptSet2", 0).isChecked());
    EXPECT_TRUE(optionButton(madePane(), "OptSet4", 1).isChecked());
    EXPECT_TRUE(optionButton(madePane(), "OptSet1", 0).isChecked());
    EXPECT_TRUE(control<QCheckBox>(madePane(), "Chk_Scan").isChecked());
    EXPECT_FALSE(control<QCheckBox>(madePane(), "Chk_Slp").isChecked());
    EXPECT_TRUE(control<QCheckBox>(madePane(), "Chk_APop").isChecked());
    EXPECT_EQ(control<QLineEdit>(madePane(), "Txt_Email").text(), QStringLiteral("bob@example.test"));
    EXPECT_EQ(again.model().userName(), QStringLiteral("Åsa"));
    EXPECT_EQ(control<QLineEdit>(again, "Txt_FilePath").text(), path());
    EXPECT_EQ(int(again.model().style()), 1);
    EXPECT_TRUE(m_prompt->shown.empty());
}

TEST_F(Exit, AStoredStyleOf7IsKeptUntilTheExitWrites2)
{
    StoreView::put("Gamestyle", number(7), REG_DWORD);
    GameWindow& g = start();
    EXPECT_TRUE(optionButton(madePane(), "OptSet4", 2).isChecked());
    EXPECT_EQ(int(g.model().style()), 7);
    exitWith({Prompt::Yes});
    EXPECT_EQ(int(g.model().style()), 2);
    EXPECT_EQ(StoreView::get("GameStyle"), number(2));
}

TEST_F(Exit, WhileWaitingForTheReplyAnEndedProgramStopsTheWaitAndAStayingOneKeepsIt)
{
    struct Case {
        int answer;  // to "You are in the Middle of a Game!"
        bool ends;
    };
    const Case cases[] = {{Prompt::Yes, true}, {Prompt::No, true}, {Prompt::Cancel, false}};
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
        EXPECT_EQ(m_ends, c.ends ? 1 : 0);
        // An ended program animates and ticks no more; a cancelled exit leaves the wait as it was.
        EXPECT_EQ(g.tray().animation(), c.ends ? TrayPresenter::Animation::None : TrayPresenter::Animation::Wait);
        EXPECT_EQ(g.replyScan().ticking(), !c.ends);
        EXPECT_EQ(g.tray().icon().isAdded(), !c.ends);
        m_game.reset();
    }
}

TEST_F(Exit, SigningOffMailShowsInTheTrayBeforeTheIconGoes)
{
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "sign-off fails" : "sign-off works");
        GameWindow& g = start();
        SignedOnMail mail(g.tray().icon(), fails);
        g.session().setMailService(&mail);
        exitWith({Prompt::Yes});
        // The program ends once the sign-off is answered, and not before.
        EXPECT_EQ(m_ends, 0);
        EXPECT_FALSE(g.close()) << "a close while the sign-off runs leaves the end to it";
        ASSERT_TRUE(kestrin::testing::runEventsUntil([this] { return m_ends > 0; }, std::chrono::seconds(10)));
        EXPECT_EQ(mail.tipWhileSigningOff, QStringLiteral("Kestrin' - Signing Off Mail..."));
        EXPECT_TRUE(mail.iconAddedWhileSigningOff);
        EXPECT_EQ(mail.sessionId(), 0);
        EXPECT_FALSE(g.tray().icon().isAdded());
        EXPECT_EQ(m_ends, 1);
        EXPECT_EQ(m_prompt->shown.size(), 1u);
        g.session().setMailService(nullptr);
        m_game.reset();
    }
}

TEST_F(Exit, CloseRequestsGoThroughTheExitStepAndAreRefusedWhenDeclined)
{
    GameWindow& g = start();
    m_prompt->answers = {Prompt::No};
    EXPECT_FALSE(g.close());
    EXPECT_TRUE(g.isVisible());
    EXPECT_EQ(m_ends, 0);
    EXPECT_EQ(m_prompt->shown.back().title, QStringLiteral("Are you leaving me?"));
    // The next request asks again; this time the player leaves.
    m_prompt->answers = {Prompt::Yes};
    EXPECT_TRUE(g.close());
    EXPECT_EQ(m_ends, 1);
    EXPECT_EQ(StoreView::type("CurrentGame"), REG_SZ);
    // A request that comes while the window goes away is taken at once.
    EXPECT_TRUE(g.close());
    EXPECT_EQ(m_ends, 1);
    EXPECT_EQ(m_prompt->shown.size(), 2u);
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
