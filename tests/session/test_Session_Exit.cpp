// The exit step at the session: its questions answered by script, what it writes read back from
// a real settings store in the test's own folder, and the order of the tray, the mail sign-off
// and the end of the program.
#include "SessionParts.h"
#include "StoreView.h"
#include "StubMailService.h"
#include "RunEvents.h"

#include <session/ExitStep.h>
#include <session/GameSession.h>

#include <hivekeep/Registry.h>
#include <settings/StoredValue.h>

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrin::session::testing {
namespace {

using hivekeep::REG_DWORD;
using hivekeep::REG_SZ;
using hivekeep::RootKeys;

const QString kSureText = QStringLiteral("Are you sure you want to exit Kestrin'?");
const QString kSureTitle = QStringLiteral("Are you leaving me?");
const QString kMailTurnWarning = QStringLiteral("If you exit Kestrin' while it is your turn in an\n"
                                                "ongoing game you will not be able to continue later on.\n"
                                                "To save the current game, choose 'Cancel', perform your move,\n"
                                                " then press 'Exit'. Exiting now will NOT save the current game!");

hivekeep::Variant text(const char* s) { return std::string(s); }
hivekeep::Variant number(int32_t n) { return n; }

/// The player's settings as the hivekeep tool sees them.
using Stored = kestrin::testing::StoreView;

/// Answers the boxes in the order given; a box nobody expected fails the test.
class ScriptedAnswers final : public Prompt {
public:
    struct Shown {
        QString text;
        QString title;
        Buttons buttons;
    };
    std::deque<int> answers;
    std::vector<Shown> shown;

    int message(const QString& text, const QString& title, Buttons buttons, Icon) override
    {
        shown.push_back({text, title, buttons});
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected question: " << text.toStdString();
            return Cancel;
        }
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    QString input(const QString&, const QString&, const QString& defaultText) override { return defaultText; }
};

/// What the tray, the mail service and the session's end did, in order.
using Events = std::vector<std::string>;

class LoggingTray final : public TrayView {
public:
    explicit LoggingTray(Events& events) : m_events(events) {}
    void show(TrayState state, int) override
    {
        m_events.push_back(state == TrayState::SigningOff ? "tray: signing off" : "tray: other");
    }
    void refresh() override {}
    void stopAnimations() override {}
    void stopSleepAnimation() override {}
    int nextScanFrame(int current) override { return current; }
    void setTrayFlag(bool) override {}

private:
    Events& m_events;
};

class LoggingMail final : public window::testing::StubMailService {
public:
    LoggingMail(Events& events, bool signedOn, bool fails) : m_events(events), m_fails(fails)
    {
        session = signedOn ? 7 : 0;
    }
    void signOff() override
    {
        m_events.push_back("sign off");
        session = 0;
        if (m_fails)
            throw mail::MailError(32002, "connection lost");
    }

private:
    Events& m_events;
    bool m_fails;
};

/// A session over the store of the test's folder, its exit step and what it talks to.
struct ExitParts {
    ExitParts() : tray(events), exit(session, tray)
    {
        QObject::connect(&session, &GameSession::programMayEnd, [this] {
            ++ends;
            events.push_back("end");
        });
    }

    // The runner goes before the service it calls.
    ~ExitParts() { session.setMailService(nullptr); }

    /// Mail set up, signed on or not, its sign-off failing or not.
    void useMail(bool signedOn, bool fails)
    {
        mail = std::make_unique<LoggingMail>(events, signedOn, fails);
        session.setMailService(mail.get());
    }
    /// The program's end, which may wait for the sign-off's answer.
    bool ended()
    {
        return kestrin::testing::runEventsUntil([this] { return ends > 0; }, 10s);
    }

    /// The options as the player chose them, and the player's name.
    void chooseOptions()
    {
        settings::OptionsModel& o = session.options();
        o.setHelpSwitch(settings::HelpSwitch::On);
        o.setGameStyle(settings::GameStyle::Local);
        o.setSendMode(settings::SendMode::Auto);
        o.setScan(true);
        o.setAutoPopup(true);
        o.setOpponentAddress(QStringLiteral("bob@example.test"));
        session.model().setUserName(QStringLiteral("Åsa"));
    }
    /// The local player's turn in a Mail game: the board takes a move.
    void mailTurn()
    {
        session.options().setGameStyle(settings::GameStyle::Mail);
        session.model().newGame(game::GameStyle::Mail, QStringLiteral("Åsa"), QString(), QStringLiteral("10:11:12"));
        ASSERT_TRUE(session.model().takesMove());
    }
    /// A mailed move waits for Bob's reply in the game named "10:11:12".
    void awaitReply()
    {
        session.model().setStartTime(QStringLiteral("10:11:12"));
        session.model().setPlayer2Name(QStringLiteral("Bob"));
        session.model().setAwaitingReply(true);
    }

    Events events;
    GameSession session;
    LoggingTray tray;
    std::unique_ptr<LoggingMail> mail;
    ScriptedAnswers prompt;
    ExitStep exit;
    int ends = 0;
};

/// Each test over a settings store of its own.
class SessionExit : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        qputenv("XDG_CONFIG_HOME", m_folder.path().toUtf8());
    }
    QString path() const { return m_folder.filePath(QStringLiteral("game.kgm")); }
    /// A store of its own for one case of a table.
    static void freshStore(QTemporaryDir& folder) { qputenv("XDG_CONFIG_HOME", folder.path().toUtf8()); }

private:
    QTemporaryDir m_folder;
};

TEST_F(SessionExit, YesWritesEverySettingInItsTypeAndTheProgramEnds)
{
    ExitParts p;
    p.chooseOptions();
    p.session.setGameFilePath(path());
    p.prompt.answers = {Prompt::Yes};
    EXPECT_EQ(p.exit.request(p.prompt), ExitStep::Result::Ended);

    ASSERT_EQ(p.prompt.shown.size(), 1u);
    EXPECT_EQ(p.prompt.shown[0].text, kSureText);
    EXPECT_EQ(p.prompt.shown[0].title, kSureTitle);
    EXPECT_EQ(p.prompt.shown[0].buttons, Prompt::YesNo);
    EXPECT_EQ(p.ends, 1);
    EXPECT_TRUE(p.session.programEnded());
    // The game takes the style the options hold.
    EXPECT_EQ(p.session.model().style(), game::GameStyle::Local);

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
        EXPECT_EQ(Stored::type(w.name), w.type) << w.name;
        EXPECT_EQ(Stored::get(w.name), w.value) << w.name;
    }
    EXPECT_EQ(Stored::valueCount(), std::size(written));
}

TEST_F(SessionExit, DeclinedExitsWriteNothingAndTheNextRequestAsksAgain)
{
    struct Case {
        const char* what;
        bool mailTurn;
        int decline;
        int leave;
    };
    const Case cases[] = {
        {"No to the question", false, Prompt::No, Prompt::Yes},
        {"Cancel at the Mail-turn warning", true, Prompt::Cancel, Prompt::Ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir store;
        freshStore(store);
        Stored::put("Name", text("Ann"), REG_SZ);
        ExitParts p;
        p.chooseOptions();
        if (c.mailTurn)
            p.mailTurn();
        p.prompt.answers = {c.decline};
        EXPECT_EQ(p.exit.request(p.prompt), ExitStep::Result::Cancelled);
        EXPECT_EQ(p.ends, 0);
        EXPECT_FALSE(p.session.programEnded());
        EXPECT_EQ(Stored::valueCount(), 1u);
        EXPECT_EQ(Stored::get("Name"), text("Ann"));
        EXPECT_EQ(p.session.model().startTime().isEmpty(), !c.mailTurn) << "the game stays as it was";

        p.prompt.answers = {c.leave};
        EXPECT_EQ(p.exit.request(p.prompt), ExitStep::Result::Ended);
        EXPECT_EQ(p.prompt.shown.size(), 2u);
        EXPECT_EQ(p.prompt.shown[0].text, p.prompt.shown[1].text);
        EXPECT_EQ(p.ends, 1);
    }
}

TEST_F(SessionExit, OkAtTheMailTurnWarningGivesTheGameUpAndWritesOnlyTheEmptyCurrentGame)
{
    Stored::put("CurrentGame", text("09:00:00"), REG_SZ);
    Stored::put("AutoMail", number(0), REG_DWORD);
    Stored::put("SaveFilePath", hivekeep::Variant(path().toStdString()), REG_SZ);
    ExitParts p;
    p.useMail(true, false);
    p.chooseOptions();  // changed since the pane last closed: lost on this path
    p.mailTurn();
    p.session.setGameFilePath(QStringLiteral("/elsewhere/game.kgm"));
    p.prompt.answers = {Prompt::Ok};
    EXPECT_EQ(p.exit.request(p.prompt), ExitStep::Result::Ended);

    ASSERT_EQ(p.prompt.shown.size(), 1u);
    EXPECT_EQ(p.prompt.shown[0].text, kMailTurnWarning);
    EXPECT_EQ(p.prompt.shown[0].title, QString()) << "the application title";
    EXPECT_EQ(p.prompt.shown[0].buttons, Prompt::OkCancel);
    EXPECT_TRUE(p.session.model().startTime().isEmpty());
    EXPECT_EQ(Stored::get("CurrentGame"), text(""));
    EXPECT_EQ(Stored::get("AutoMail"), number(0));
    EXPECT_EQ(Stored::get("SaveFilePath"), hivekeep::Variant(path().toStdString()));
    EXPECT_EQ(Stored::valueCount(), 3u);
    // The program ends at once: mail is left as it is.
    EXPECT_EQ(p.events, (Events{"end"}));
}

TEST_F(SessionExit, WhileAReplyIsAwaitedThePlayerChoosesWhetherToResume)
{
    struct Case {
        int answer;
        std::optional<std::string> currentGame;  // nothing: not written
        ExitStep::Result result;
    };
    const Case cases[] = {
        {Prompt::Yes, "10:11:12", ExitStep::Result::Ended},
        {Prompt::No, "", ExitStep::Result::Ended},
        {Prompt::Cancel, std::nullopt, ExitStep::Result::Cancelled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        QTemporaryDir store;
        freshStore(store);
        ExitParts p;
        p.chooseOptions();
        p.awaitReply();
        p.prompt.answers = {Prompt::Yes, c.answer};
        EXPECT_EQ(p.exit.request(p.prompt), c.result);

        ASSERT_EQ(p.prompt.shown.size(), 2u);
        EXPECT_EQ(p.prompt.shown[0].text, kSureText);
        EXPECT_EQ(p.prompt.shown[1].title, QStringLiteral("You are in the Middle of a Game!"));
        EXPECT_EQ(p.prompt.shown[1].text,
                  QStringLiteral("You are in the middle of a game with Bob. Do you want to resume the current game "
                                 "the next time you start Kestrin'?"));
        EXPECT_EQ(p.prompt.shown[1].buttons, Prompt::YesNoCancel);
        EXPECT_EQ(p.ends, c.result == ExitStep::Result::Ended ? 1 : 0);
        // The settings are written before the question, whatever its answer.
        EXPECT_EQ(Stored::get("GameStyle"), number(1));
        if (c.currentGame)
            EXPECT_EQ(Stored::get("CurrentGame"), hivekeep::Variant(*c.currentGame));
        else
            EXPECT_EQ(Stored::type("CurrentGame"), std::nullopt);
    }
}

TEST_F(SessionExit, MailSignedOnIsSignedOffInTheTrayBeforeTheProgramEnds)
{
    struct Case {
        const char* what;
        bool service;
        bool signedOn;
        bool fails;
        Events events;
    };
    const Case cases[] = {
        {"signed on", true, true, false, {"tray: signing off", "sign off", "end"}},
        {"the sign-off fails", true, true, true, {"tray: signing off", "sign off", "end"}},
        {"signed off already", true, false, false, {"end"}},
        {"no mail set up", false, false, false, {"end"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExitParts p;
        if (c.service)
            p.useMail(c.signedOn, c.fails);
        p.prompt.answers = {Prompt::Yes};
        EXPECT_EQ(p.exit.request(p.prompt), ExitStep::Result::Ended);
        // Signed on, the program ends only once the sign-off is answered; nothing is asked
        // again meanwhile.
        EXPECT_EQ(p.ends, c.signedOn ? 0 : 1);
        EXPECT_TRUE(p.session.ending());
        EXPECT_EQ(p.exit.request(p.prompt), ExitStep::Result::Ended);
        EXPECT_EQ(p.prompt.shown.size(), 1u);
        ASSERT_TRUE(p.ended());
        EXPECT_EQ(p.ends, 1);
        EXPECT_EQ(p.events, c.events);
        if (p.mail) {
            EXPECT_EQ(p.mail->sessionId(), 0);
        }
    }
}

// An exit decided while a tick waits for the mail: the tick goes no further (nothing is
// fetched, loaded or asked), and the program ends once mail is signed off.
TEST_F(SessionExit, AnExitDuringATickEndsTheTickAndThenTheProgram)
{
    QTemporaryDir folder;
    ScanParts parts(folder.path());
    parts.mailMove();
    parts.tick();  // the first tick: the wait begins
    parts.tick();  // signed on, an empty inbox
    parts.inbox.inbox.push_back({7, "Kestrin' Game: 14:03:27", bobsAnswer(), {}});
    int ends = 0;
    QObject::connect(&parts.session, &GameSession::programMayEnd, [&ends] { ++ends; });
    ExitStep exit(parts.session, parts.tray);

    parts.scan.tick();
    ASSERT_TRUE(parts.scan.tickUnderWay());
    parts.prompt.answer = Prompt::Yes;  // leaving, and resuming the game next time
    EXPECT_EQ(exit.request(parts.prompt), ExitStep::Result::Ended);
    EXPECT_EQ(ends, 0) << "not before the sign-off is answered";
    ASSERT_TRUE(kestrin::testing::runEventsUntil([&ends] { return ends > 0; }, 10s));
    EXPECT_FALSE(parts.scan.tickUnderWay());
    EXPECT_TRUE(parts.inbox.fetched.empty());
    EXPECT_EQ(parts.session.model().turnNumber(), 1) << "the reply was not loaded";
    EXPECT_EQ(parts.prompt.texts.size(), 2) << parts.prompt.texts.join('|').toStdString();
    EXPECT_EQ(parts.inbox.sessionId(), 0);
    EXPECT_EQ(Stored::get("CurrentGame"), text("14:03:27"));
}

TEST_F(SessionExit, WhileExitIsHeldBackARequestAsksNothingAndWritesNothing)
{
    ExitParts p;
    p.chooseOptions();
    p.awaitReply();
    p.session.setAllowed({Command::Exit}, false);
    EXPECT_EQ(p.exit.request(p.prompt), ExitStep::Result::HeldBack);
    EXPECT_TRUE(p.prompt.shown.empty());
    EXPECT_EQ(Stored::valueCount(), 0u);
    EXPECT_EQ(p.ends, 0);

    // Once Exit may run again, the player is asked as usual.
    p.session.setAllowed({Command::Exit}, true);
    p.prompt.answers = {Prompt::No};
    EXPECT_EQ(p.exit.request(p.prompt), ExitStep::Result::Cancelled);
    EXPECT_EQ(p.prompt.shown.size(), 1u);
}

TEST_F(SessionExit, ALogOutAsksOnlyWhenItMayAndExitMayRun)
{
    struct Case {
        const char* what;
        bool mayAsk;
        bool exitAllowed;
        bool mailTurn;
        std::deque<int> answers;
        bool declined;
        std::optional<std::string> currentGame;  // nothing: not written
    };
    const Case cases[] = {
        {"asked, and the player stays", true, true, false, {Prompt::No}, true, std::nullopt},
        {"asked, and the player leaves a game to resume",
         true,
         true,
         false,
         {Prompt::Yes, Prompt::Yes},
         false,
         "10:11:12"},
        {"asked, and the player leaves the game behind", true, true, false, {Prompt::Yes, Prompt::No}, false, ""},
        // Nobody to ask: the answers of a player who leaves, who keeps a waiting game.
        {"no interaction", false, true, false, {}, false, "10:11:12"},
        {"Exit held back", true, false, false, {}, false, "10:11:12"},
        {"no interaction on the player's Mail turn", false, true, true, {}, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir store;
        freshStore(store);
        ExitParts p;
        p.chooseOptions();
        if (c.mailTurn)
            p.mailTurn();
        else
            p.awaitReply();
        p.session.setAllowed({Command::Exit}, c.exitAllowed);
        p.prompt.answers = c.answers;
        EXPECT_EQ(p.exit.logOut(p.prompt, c.mayAsk), c.declined);
        EXPECT_EQ(p.prompt.shown.size(), c.answers.size());
        EXPECT_TRUE(p.prompt.answers.empty());
        EXPECT_EQ(p.ends, c.declined ? 0 : 1);
        if (c.currentGame)
            EXPECT_EQ(Stored::get("CurrentGame"), hivekeep::Variant(*c.currentGame));
        else
            EXPECT_EQ(Stored::type("CurrentGame"), std::nullopt);
        // Everything else of the exit is written unless the player stayed, or gave the game up.
        EXPECT_EQ(Stored::type("LastOpponentEMail").has_value(), !c.declined && !c.mailTurn);
    }
}

TEST_F(SessionExit, AnEndedProgramEndsOnceAndAsksNothingMore)
{
    ExitParts p;
    p.prompt.answers = {Prompt::Yes};
    ASSERT_EQ(p.exit.request(p.prompt), ExitStep::Result::Ended);
    Stored::put("CurrentGame", text("kept"), REG_SZ);

    // A close request or a log-out that comes while the window goes away.
    EXPECT_EQ(p.exit.request(p.prompt), ExitStep::Result::Ended);
    EXPECT_FALSE(p.exit.logOut(p.prompt, true));
    EXPECT_FALSE(p.exit.logOut(p.prompt, false));
    EXPECT_EQ(p.prompt.shown.size(), 1u);
    EXPECT_EQ(p.ends, 1);
    EXPECT_EQ(Stored::get("CurrentGame"), text("kept"));
}

}  // namespace
}  // namespace kestrin::session::testing
