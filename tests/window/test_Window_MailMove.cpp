// Moves in a Mail game: the board waits after the move, the address check, and the mailing of
// the file through a mail service that records what it is asked and fails on demand.

#include "WindowFixture.h"
#include "mail/MailService.h"
#include "window/tray/TrayPictures.h"
#include "window/tray/IconTray.h"

#include <QFile>
#include <QCheckBox>
#include <QPushButton>

namespace kestrin::window::testing {
namespace {

// Calls are logged before any failure is raised, so calls also holds refused attempts, while sent,
// subjectText, note, recipient and attachmentPath change only on a send that went through.
class RecordingMail final : public mail::MailService {
public:
    // Zero until signOn() sets it, and zero again after signOff().
    int32_t session = 0;
    int signOnFailures = 0;          ///< sign-ons that fail before one succeeds
    std::deque<int32_t> sendErrors;  ///< errors raised by the next sends
    std::vector<std::string> calls;
    std::string subjectText, note, recipient, attachmentPath;
    int sent = 0;
    // One tip for each send, refused ones included, taken during the call because the tip has
    // changed back by the time a test can look.
    std::vector<std::string> trayTipsAtSend;
    std::vector<mail::Reply> deleted;
    // Not owned. sendGame() dereferences it unchecked, so it must be set before the first send;
    // MailMove::SetUp() does that.
    IconTray* tray = nullptr;

    int32_t sessionId() const override { return session; }
    void signOn() override
    {
        // Logged ahead of the throw, so a failed sign-on is counted as well. With signOnFailures
        // at 1, the first call throws and leaves 0, and the second gets as far as setting the
        // session.
        calls.push_back("signOn");
        if (signOnFailures > 0) {
            --signOnFailures;
            throw mail::MailError(mail::kGeneralFailure, "no server");
        }
        session = 7;
    }
    void signOff() override { session = 0; }
    void sendGame(const std::string& to, const std::string& subject, const std::string& body,
                  const std::string& filePath) override
    {
        calls.push_back("send " + to);
        trayTipsAtSend.push_back(tray->shownTipText().toStdString());
        // Each send takes one error off the front; once the queue is empty, sends succeed. The
        // errors thus apply to the next sends in order, not to a certain address.
        if (!sendErrors.empty()) {
            const int32_t e = sendErrors.front();
            sendErrors.pop_front();
            throw mail::MailError(e, "refused");
        }
        ++sent;
        recipient = to;
        subjectText = subject;
        note = body;
        attachmentPath = filePath;
    }
    std::vector<mail::Reply> findReplies(const std::string&) override { return {}; }
    std::string fetchGameFile(const mail::Reply&) override { return {}; }
    void deleteReply(const mail::Reply& reply) override
    {
        calls.push_back("delete");
        deleted.push_back(reply);
    }
};

class MailMove : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        // The service and the tray have to be joined before any move is mailed, because sendGame()
        // reads the tip through this pointer.
        m_mail.tray = &game().tray().icon();
        game().session().setMailService(&m_mail);
    }
    // The runner goes before the service it calls.
    void TearDown() override { game().session().setMailService(nullptr); }
    // Player 1 of a new Mail game, about to make the first move.
    void startMail(bool autoSend, const QString& address = QStringLiteral("bob@example.org"))
    {
        auto f = fileOf(2, 1, "Ann", "Bob", 0);  // past turn 1: no invitation on load
        write(f);
        model().setSendMode(autoSend ? kestrin::settings::SendMode::Auto : kestrin::settings::SendMode::Manual);
        model().setOpponentAddress(address);
        load();
        // The load left the game at turn 2. Putting the turn back to 1 with the same player makes
        // the next click the first move of the game, the one that goes out as a challenge.
        game().model().setTurn(1, game().model().currentPlayer());
        // A fixed start time lets the tests compare whole subject lines and the saved file.
        game().model().setStartTime(QStringLiteral("14:03:27"));
    }
    // A member of the derived fixture is destroyed before those of WindowFixture, which is why
    // TearDown() takes the service away from the session first.
    RecordingMail m_mail;
};

// What the move says and refuses is the session's (tests/session); the window shows the
// board waiting and the pane opened for the address.
TEST_F(MailMove, BoardWaitsForTheOpponentAfterAManualMove)
{
    startMail(false);
    click(44);
    EXPECT_FALSE(control<BoardView>(game(), "Board").markerShown());
    // The 1 is player 1's stone and the 0 after it marks the latest move.
    EXPECT_EQ(read().cells[44], "10");
    EXPECT_EQ(read().gameStartTime, "14:03:27");  // player 1's first save carries the start time
    EXPECT_EQ(m_mail.sent, 0);
}

TEST_F(MailMove, AutoWithoutAnAddressOpensTheOptionsAndPlacesNothing)
{
    // This address has no "@". The move is refused before the stone is placed, so the cell stays
    // empty and the player can click it again once the address is right.
    startMail(true, QStringLiteral("bob.example.org"));
    click(44);
    EXPECT_EQ(m_prompt->shown.size(), 1u);
    EXPECT_TRUE(options().isOpen());
    EXPECT_EQ(game().model().stone(game::cellAt(44)), game::Stone::Empty);
    EXPECT_EQ(m_mail.sent, 0);
}

TEST_F(MailMove, FirstMoveIsMailedAsTheChallengeAndStartsTheWait)
{
    startMail(true);
    // With the scan on, the mailed move has to end in the wait for a reply, which the checks on
    // replyScan() look for.
    model().setScan(true);
    // The click is sent directly and the event loop is then run until the phase is Mailing, so
    // that the next checks see the window in the middle of the mailing.
    QTest::mouseClick(&control<BoardView>(game(), "Board"), Qt::LeftButton, {}, boardGeometry::cell(game::cellAt(44)).center());
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return game().session().moveStep().phase() == session::MoveStep::Phase::Mailing; }));
    // While the move is mailed, the window stays responsive but a load, a new game or the exit
    // would lose it.
    EXPECT_TRUE(game().moveMailing().running());
    EXPECT_FALSE(control<QPushButton>(game(), "Btn_LoadGame").isEnabled());
    EXPECT_FALSE(control<QPushButton>(game(), "Btn_New").isEnabled());
    EXPECT_FALSE(control<QPushButton>(game(), "Btn_Exit").isEnabled());
    EXPECT_EQ(game().exitStep().request(*m_prompt), session::ExitStep::Result::HeldBack);
    // What the service recorded is read only from here on, when the send is known to be over.
    ASSERT_TRUE(mailSettled());
    EXPECT_TRUE(m_prompt->shown.empty()) << m_prompt->texts().join('|').toStdString();
    ASSERT_EQ(m_mail.sent, 1);
    EXPECT_EQ(m_mail.subjectText, "You've been challenged to a game of Kestrin' by Ann, Game: 14:03:27");
    EXPECT_EQ(m_mail.note, " \nHello!\nIf you are unfamiliar with the game Kestrin' reply to this message and ask "
                           "Ann how it is played, and where you can get it.");
    EXPECT_EQ(m_mail.recipient, "bob@example.org");
    EXPECT_EQ(m_mail.attachmentPath, path().toStdString());
    // The tip seen during the send differs from the one seen now: it says "Sending..." only while
    // the mail is under way.
    EXPECT_EQ(m_mail.trayTipsAtSend, std::vector<std::string>{"Kestrin' - Sending..."});
    EXPECT_EQ(game().tray().icon().shownTipText(), "Kestrin'");
    // The mail is gone but the buttons stay off, as the game now waits for the opponent's answer.
    EXPECT_FALSE(control<QPushButton>(game(), "Btn_LoadGame").isEnabled());
    EXPECT_FALSE(control<QPushButton>(game(), "Btn_New").isEnabled());
    EXPECT_FALSE(control<QPushButton>(game(), "Btn_Exit").isEnabled());
    EXPECT_EQ(game().replyScan().phase(), kestrin::session::ReplyScan::Phase::FirstTick);
    EXPECT_TRUE(game().replyScan().ticking());

    // A later move of the game carries the plain subject.
    game().model().setTurn(2, game().model().currentPlayer());
    // Mailing is started without a click on the board, so only the turn number differs from the
    // first mail. The count in sent goes on from 1 to 2.
    game().moveMailing().start();
    ASSERT_TRUE(mailSettled());
    EXPECT_EQ(m_mail.sent, 2);
    EXPECT_EQ(m_mail.subjectText, "Kestrin' Game: 14:03:27");
    EXPECT_EQ(m_mail.note, " \nThis is an automatic mail from Kestrin' 1.5");
}

TEST_F(MailMove, RefusedAddressIsAskedForAgainAndTheMailRecomposed)
{
    startMail(true);
    // A single refusal: the first send uses it up and the one to the corrected address succeeds.
    m_mail.sendErrors = {mail::kUnknownRecipient};
    m_prompt->inputs = {QStringLiteral("bobby@example.org")};
    click(44);
    ASSERT_TRUE(mailSettled());
    ASSERT_EQ(m_prompt->prompts.size(), 1u);
    EXPECT_EQ(m_prompt->prompts[0],
              "You entered an invalid mail address. Please check that your opponents address is correct:");
    EXPECT_EQ(model().opponentAddress(), "bobby@example.org");
    // There is one sign-on for two sends, so the second attempt goes on in the same session, and
    // it goes to the address just typed.
    EXPECT_EQ(m_mail.calls, (std::vector<std::string>{"signOn", "send bob@example.org", "send bobby@example.org"}));
    EXPECT_EQ(m_mail.sent, 1);
}

TEST_F(MailMove, SignOnFailureOffersRetryThenFallsBackToManual)
{
    startMail(true);
    // Five failures are more than this flow uses up, so no sign-on succeeds. Retry answers the
    // first box, Cancel the second, and the third box tells the player that Auto is given up.
    m_mail.signOnFailures = 5;
    m_prompt->answers = {Prompt::Retry, Prompt::Cancel};
    click(44);
    ASSERT_TRUE(mailSettled());
    ASSERT_EQ(m_prompt->shown.size(), 3u);
    EXPECT_EQ(m_prompt->shown[0].title, "Kestrin' - Error Singing On to Mail");
    EXPECT_EQ(m_prompt->shown[1].title, "Kestrin' - Error Singing On to Mail");
    EXPECT_TRUE(m_prompt->shown[2].text.startsWith("Auto mail is not functioning properly at this time."));
    EXPECT_EQ(model().sendMode(), kestrin::settings::SendMode::Manual);
    EXPECT_EQ(m_mail.sent, 0);
    EXPECT_EQ(game().tray().icon().shownTipText(), "Kestrin'");
}

TEST_F(MailMove, RetryThatSignsOnAsksOnceMoreAndTheNextCallSends)
{
    startMail(true);
    // The first sign-on fails and the first Retry signs on. That alone sends nothing: a second box
    // comes up, and its Retry leads to the one send.
    m_mail.signOnFailures = 1;
    m_prompt->answers = {Prompt::Retry, Prompt::Retry};
    click(44);
    ASSERT_TRUE(mailSettled());
    ASSERT_EQ(m_prompt->shown.size(), 2u);
    EXPECT_EQ(m_prompt->shown[1].title, "Unable to send gamefile automatily.");
    EXPECT_EQ(m_mail.sent, 1);
}

TEST_F(MailMove, LoadWithAutoDeletesTheMailThatBroughtTheGame)
{
    const mail::Reply reply{41, "Kestrin' Game: 14:03:27", 1, {}};
    write(fileOf(3, 1, "Ann", "Bob", 1));
    model().setSendMode(kestrin::settings::SendMode::Auto);
    load();
    // The same load without a fetched reply comes first, to show that Auto alone deletes no mail.
    EXPECT_TRUE(m_mail.calls.empty()) << "no reply was fetched: nothing to delete";

    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The fetched reply is recorded with the path and the exact bytes of the file on disk, so the
    // next load reads the very file that the mail brought.
    game().session().setFetchedReply(session::FetchedReply{reply, path(), file.readAll()});
    load();
    ASSERT_TRUE(mailSettled());
    EXPECT_EQ(m_mail.deleted, std::vector<mail::Reply>{reply});
    EXPECT_FALSE(game().session().hasFetchedReply()) << "the load is done with it";
    EXPECT_TRUE(game().isEnabled());
}

}  // namespace
}  // namespace kestrin::window::testing
