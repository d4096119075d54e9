// The mail service against real Postfix and Dovecot on loopback.
#include "MailStack.h"
#include "MailTestHelpers.h"
#include "RawImap.h"

#include "mail/CurlSession.h"
#include "mail/MailAccountService.h"
#include "mail/MailMessage.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <filesystem>
#include <fstream>
#include <sys/socket.h>
#include <netinet/in.h>
#include <sys/stat.h>
#include <thread>

using namespace kestrin::mail;
using namespace kestrin::mail::test;
using namespace std::chrono_literals;

namespace {

class Folder {
public:
    Folder() : m_path(std::filesystem::temp_directory_path() / ("kestrin-mailtest-" + uniqueToken()))
    {
        std::filesystem::create_directories(m_path);
    }
    ~Folder() { std::filesystem::remove_all(m_path); }
    std::string file(const std::string& name, const std::string& bytes) const
    {
        const auto p = (m_path / name).string();
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }

private:
    std::filesystem::path m_path;
};

void signOn(MailService& s) { s.signOn(); }

void sendGame(MailService& s, const std::string& to, const std::string& subject, const std::string& note,
              const std::string& path)
{
    s.sendGame(to, subject, note, path);
}

/// Delivery runs behind SMTP: search until `count` messages are listed.
std::vector<Reply> findUntil(MailService& s, const std::string& text, std::size_t count)
{
    const auto end = std::chrono::steady_clock::now() + 15s;
    std::vector<Reply> replies;
    for (;;) {
        replies = s.findReplies(text);
        if (replies.size() >= count || std::chrono::steady_clock::now() > end)
            break;
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(replies.size(), count) << "messages with \"" << text << "\" did not arrive";
    return replies;
}

std::vector<std::string> subjectsOf(const std::vector<Reply>& replies)
{
    std::vector<std::string> out;
    for (const auto& r : replies)
        out.push_back(r.subject);
    return out;
}

/// Takes every message with `text` in its subject out of bob's inbox, the way the game does.
void clearAway(MailService& s, const std::string& text)
{
    for (const Reply& r : s.findReplies(text)) {
        try {
            s.fetchGameFile(r);
        } catch (const MailError&) {
            continue;  // not a game: the game would leave it, and so do we
        }
        s.deleteReply(r);
    }
}

/// A loopback port with nothing listening.
int deadPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

}  // namespace

// alice sends a move, bob finds it by the start time and reads everything back intact, in
// every way the servers can be reached.
TEST(MailService, SendAndReadBackOverEachTransport)
{
    REQUIRE_MAILSTACK();
    Folder folder;
    for (Tls tls : {Tls::None, Tls::StartTls, Tls::Implicit}) {
        SCOPED_TRACE(static_cast<int>(tls));
        const std::string token = uniqueToken();
        const std::string subject = "Kestrin' Game: " + token;
        const std::string note = " \nThis is an automatic mail from Kestrin' 1.5";
        const std::string game = gameBytes(static_cast<char>(tls));

        MailAccountService alice(account("alice", tls));
        signOn(alice);
        sendGame(alice, "bob@example.test", subject, note, folder.file("move.kgm", game));

        MailAccountService bob(account("bob", tls));
        signOn(bob);
        const auto replies = findUntil(bob, token, 1);
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(replies[0].subject, subject);
        CurlSession raw(account("bob", tls), account("bob", tls).imapUrl, "imap");
        EXPECT_EQ(
            parseMail(raw.perform(CurlSession::Request::read("/INBOX/;UID=" + std::to_string(replies[0].id), 1 << 20)))
                .noteText,
            note);
        const std::string saved = bob.fetchGameFile(replies[0]);
        EXPECT_EQ(readFile(saved), game);
        struct stat st {};
        ASSERT_EQ(::stat(std::filesystem::path(saved).parent_path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << "the saved game lies in a private folder";
        bob.deleteReply(replies[0]);
        EXPECT_TRUE(bob.findReplies(token).empty());
    }
}

TEST(MailService, SignOnSignOffAndTheIdentifier)
{
    REQUIRE_MAILSTACK();
    MailAccountService s(account("bob"));
    EXPECT_EQ(s.sessionId(), 0);
    EXPECT_EQ(errorOf([&] { s.findReplies("x"); }), kInvalidSession);
    EXPECT_EQ(errorOf([&] { s.sendGame("alice@example.test", "x", "x", ""); }), kInvalidSession);
    s.signOn();
    const int32_t id = s.sessionId();
    EXPECT_NE(id, 0);
    s.signOn();  // signing on again keeps the session
    EXPECT_EQ(s.sessionId(), id);
    EXPECT_TRUE(s.findReplies(uniqueToken()).empty());
    EXPECT_GE(s.inboxSize(), 0);
    s.signOff();
    EXPECT_EQ(s.sessionId(), 0);
    EXPECT_EQ(errorOf([&] { s.findReplies("x"); }), kInvalidSession);
    s.signOn();
    EXPECT_NE(s.sessionId(), 0);
}

// The scan lists only the matching messages, in inbox order, whatever else the inbox holds:
// the same messages, in the same order, as reading every subject of the inbox would find.
TEST(MailService, SearchFindsMatchesInInboxOrderAmongDecoys)
{
    REQUIRE_MAILSTACK();
    Folder folder;
    const std::string token = uniqueToken();
    const std::string decoy = uniqueToken();
    MailAccountService alice(account("alice"));
    signOn(alice);
    const std::string path = folder.file("g.kgm", gameBytes(1));
    // Decoys: other mail, and a near miss of the start time; matches in between.
    const std::string nearMiss = token.substr(0, token.size() - 1) + "Q";
    for (int i = 0; i < 12; ++i) {
        sendGame(alice, "bob@example.test", "Lunch on Friday " + decoy, "hi", path);
        sendGame(alice, "bob@example.test", "Kestrin' Game: " + nearMiss + " " + decoy, "x", path);
        if (i % 4 == 1)
            sendGame(alice, "bob@example.test", "Kestrin' Game: " + token + " #" + std::to_string(i), "x", path);
    }

    MailAccountService bob(account("bob"));
    signOn(bob);
    findUntil(bob, decoy, 24);
    const std::vector<std::string> found = subjectsOf(findUntil(bob, token, 3));

    // The slow way: every subject of the inbox, in order. Other tests share the inbox and
    // may take their mail away meanwhile; what vanishes is not ours.
    MailAccountService all(account("bob"));
    signOn(all);
    std::vector<std::string> expected;
    for (const std::string& subject : subjectsOf(all.findReplies("")))
        if (subject.find(token) != std::string::npos)
            expected.push_back(subject);
    EXPECT_EQ(found, expected);

    // Later searches look only at what is new, and still list exactly the matches: one that
    // arrives is added in its place, one taken away elsewhere is gone.
    sendGame(alice, "bob@example.test", "Kestrin' Game: " + token + " late", "x", path);
    sendGame(alice, "bob@example.test", "Lunch again " + decoy, "x", path);
    findUntil(bob, decoy, 25);
    EXPECT_EQ(findUntil(bob, token, 4).back().subject, "Kestrin' Game: " + token + " late");
    const Reply first = all.findReplies(token).front();
    all.fetchGameFile(first);
    all.deleteReply(first);
    EXPECT_EQ(subjectsOf(bob.findReplies(token)),
              (std::vector<std::string>{expected[1], expected[2], "Kestrin' Game: " + token + " late"}));

    for (const std::string& text : {token, decoy}) {
        clearAway(bob, text);
        EXPECT_TRUE(bob.findReplies(text).empty());
    }
}

// Deleting removes the message for good, and only once its game file has been saved.
TEST(MailService, DeleteOnlyAfterTheGameFileWasSaved)
{
    REQUIRE_MAILSTACK();
    Folder folder;
    const std::string token = uniqueToken();
    MailAccountService alice(account("alice"));
    signOn(alice);
    sendGame(alice, "bob@example.test", "Kestrin' Game: " + token, "x", folder.file("g.kgm", gameBytes(2)));

    MailAccountService bob(account("bob"));
    signOn(bob);
    const Reply reply = findUntil(bob, token, 1).at(0);
    EXPECT_EQ(errorOf([&] { bob.deleteReply(reply); }), kNotSaved);
    EXPECT_EQ(bob.findReplies(token).size(), 1u) << "the unsaved message is still there";

    const std::string saved = bob.fetchGameFile(reply);
    std::filesystem::remove(saved);  // the scan moves the file away before the load deletes
    bob.deleteReply(reply);
    EXPECT_TRUE(bob.findReplies(token).empty());

    MailAccountService again(account("bob"));
    signOn(again);
    EXPECT_TRUE(again.findReplies(token).empty());
}

// Mail that is no game: no attachment, a file too large, a subject with control characters.
TEST(MailService, ReceivedMailThatIsNoGame)
{
    REQUIRE_MAILSTACK();
    Folder folder;
    const std::string token = uniqueToken();
    MailAccountService alice(account("alice"));
    signOn(alice);
    sendGame(alice, "bob@example.test", "Kestrin' Game: " + token + " none", "x", "");
    sendGame(alice, "bob@example.test", "Kestrin' Game: " + token + " whole", "x", folder.file("g.kgm", gameBytes(3)));
    sendGame(alice, "bob@example.test", "Kestrin' Game: " + token + "\r\nBcc: eve@example.test\t\x01", "x",
             folder.file("g2.kgm", gameBytes(4)));

    MailAccountService bob(account("bob"));
    signOn(bob);
    // Delivery may reorder them: tell them apart by subject.
    std::optional<Reply> none, controls;
    for (const Reply& r : findUntil(bob, token, 3)) {
        EXPECT_EQ(r.subject.find_first_of("\r\n\t\x01"), std::string::npos) << r.subject;
        if (r.subject.find(" none") != std::string::npos)
            none = r;
        else if (r.subject.find("Bcc:") != std::string::npos)
            controls = r;
    }
    ASSERT_TRUE(none && controls);

    EXPECT_EQ(errorOf([&] { bob.fetchGameFile(*none); }), kAttachmentNotFound);
    EXPECT_EQ(errorOf([&] { bob.deleteReply(*none); }), kNotSaved);

    EXPECT_EQ(controls->subject.rfind("Kestrin' Game: " + token, 0), 0u) << controls->subject;
    EXPECT_EQ(readFile(bob.fetchGameFile(*controls)), gameBytes(4));
}

TEST(MailService, TenMegabyteAttachmentIsRefusedUnread)
{
    REQUIRE_MAILSTACK();
    const std::string token = uniqueToken();
    // The service never sends such a file; put the mail straight through SMTP.
    const OutgoingMail big{"alice@example.test",
                           "bob@example.test",
                           "Kestrin' Game: " + token,
                           "x",
                           "Kestrin.kgm",
                           std::string(10 * 1024 * 1024, 'z')};
    const std::string raw = buildMail(big);
    CurlSession smtp(account("alice"), "smtp://127.0.0.1:2525", "smtp");
    smtp.perform(CurlSession::Request::mail("alice@example.test", "bob@example.test", raw));
    MailAccountService bob(account("bob"));
    signOn(bob);
    const Reply reply = findUntil(bob, token, 1).at(0);
    std::string words;
    EXPECT_EQ(errorOf([&] { bob.fetchGameFile(reply); }, &words), kAttachmentTooLarge) << words;
    EXPECT_EQ(words.find("Logout"), std::string::npos) << "not the server's answer to the read: " << words;
    EXPECT_EQ(errorOf([&] { bob.deleteReply(reply); }), kNotSaved);
}

// A message taken away by another client: the error says so, and quotes no goodbye as the
// server's answer to the read.
TEST(MailService, MessageGoneMeanwhileIsSaidPlainly)
{
    REQUIRE_MAILSTACK();
    Folder folder;
    const std::string token = uniqueToken();
    MailAccountService alice(account("alice"));
    signOn(alice);
    sendGame(alice, "bob@example.test", "Kestrin' Game: " + token, "x", folder.file("g.kgm", gameBytes(6)));
    MailAccountService bob(account("bob")), other(account("bob"));
    signOn(bob);
    signOn(other);
    const Reply reply = findUntil(bob, token, 1).at(0);
    other.fetchGameFile(reply);
    other.deleteReply(reply);
    std::string words;
    EXPECT_EQ(errorOf([&] { bob.fetchGameFile(reply); }, &words), kGeneralFailure);
    EXPECT_NE(words.find("no longer in the inbox"), std::string::npos) << words;
    EXPECT_EQ(words.find("Logout"), std::string::npos) << words;
}

// Server addresses whose port speaks the other protocol are named as such at once.
TEST(MailService, PortOfTheOtherProtocolIsNamedAtOnce)
{
    REQUIRE_MAILSTACK();
    MailAccount imapAtSmtp = account("bob");
    imapAtSmtp.imapUrl = "imap://127.0.0.1:2525";
    MailAccount smtpAtImap = account("bob");
    smtpAtImap.smtpUrl = "smtp://127.0.0.1:1143";
    for (const auto& [a, words] :
         {std::pair{imapAtSmtp, "not as an IMAP server"}, {smtpAtImap, "not as an SMTP server"}}) {
        MailAccountService s(a);
        std::string said;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(errorOf([&] { s.signOn(); }, &said), kBadAccount) << said;
        EXPECT_LT(std::chrono::steady_clock::now() - start, 3s) << "waited for the timeout";
        EXPECT_NE(said.find(words), std::string::npos) << said;
    }
}

TEST(MailService, RefusedRecipientIs32014)
{
    REQUIRE_MAILSTACK();
    Folder folder;
    MailAccountService alice(account("alice"));
    signOn(alice);
    std::string words;
    EXPECT_EQ(
        errorOf([&] { sendGame(alice, "nobody@example.test", "x", "x", folder.file("g.kgm", gameBytes(5))); }, &words),
        kUnknownRecipient);
    EXPECT_NE(words.find("550"), std::string::npos) << "the server's words: " << words;
    EXPECT_EQ(errorOf([&] { sendGame(alice, "not an address", "x", "x", ""); }), kUnknownRecipient);
    // The session goes on: the next send works.
    sendGame(alice, "bob@example.test", "Kestrin' Game: " + uniqueToken(), "x", folder.file("g.kgm", gameBytes(5)));
}

// Each way a sign-on fails leaves the identifier 0, says what went wrong, and never shows
// the password.
TEST(MailService, SignOnFailures)
{
    REQUIRE_MAILSTACK();
    struct Case {
        const char* what;
        MailAccount account;
        int32_t number;
    };
    MailAccount wrongImap = account("bob", Tls::Implicit);
    wrongImap.password = "Wr0ng-Secret!";
    MailAccount untrusted = account("bob", Tls::Implicit);
    untrusted.caFile.clear();  // the system's CAs do not know the test certificate
    MailAccount untrustedStartTls = account("bob", Tls::StartTls);
    untrustedStartTls.caFile.clear();
    MailAccount stopped = account("bob");
    stopped.imapUrl = "imap://127.0.0.1:" + std::to_string(deadPort());
    MailAccount stoppedSmtp = account("bob");
    stoppedSmtp.smtpUrl = "smtp://127.0.0.1:" + std::to_string(deadPort());
    MailAccount noAddress = account("bob");
    noAddress.address = "bob";
    Case cases[] = {
        {"wrong password", wrongImap, kLoginFailed},
        {"untrusted certificate", untrusted, kTlsFailure},
        {"untrusted certificate, STARTTLS", untrustedStartTls, kTlsFailure},
        {"IMAP server stopped", stopped, kGeneralFailure},
        {"SMTP server stopped", stoppedSmtp, kGeneralFailure},
        {"no own address", noAddress, kBadAccount},
    };
    for (auto& c : cases) {
        MailAccountService s(c.account);
        std::string words;
        EXPECT_EQ(errorOf([&] { s.signOn(); }, &words), c.number) << c.what << ": " << words;
        EXPECT_EQ(s.sessionId(), 0) << c.what;
        EXPECT_FALSE(words.empty()) << c.what;
        EXPECT_EQ(words.find(c.account.password), std::string::npos) << c.what << ": " << words;
    }
}

// The start time in any locale's time text: the server is asked in UTF-8.
TEST(MailService, StartTimeInAnyScriptIsFound)
{
    REQUIRE_MAILSTACK();
    Folder folder;
    const std::string token = uniqueToken();
    const std::string startTime = token + " 14時03分27秒";
    MailAccountService alice(account("alice"));
    signOn(alice);
    sendGame(alice, "bob@example.test", "Kestrin' Game: " + startTime, "x", folder.file("g.kgm", gameBytes(7)));
    sendGame(alice, "bob@example.test", "Kestrin' Game: " + token + " 14時03分28秒", "x",
             folder.file("g.kgm", gameBytes(7)));
    MailAccountService bob(account("bob"));
    signOn(bob);
    const auto replies = findUntil(bob, startTime, 1);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].subject, "Kestrin' Game: " + startTime);
    EXPECT_EQ(readFile(bob.fetchGameFile(replies[0])), gameBytes(7));
    clearAway(bob, token);
}

// However many mails match, each is listed, in inbox order: the server's answer grows past
// what libcurl passes on in one line when the matches lie between other mail.
TEST(MailService, EveryMatchIsListedHoweverLongTheAnswer)
{
    REQUIRE_MAILSTACK();
    const std::string token = uniqueToken();
    constexpr int kMatches = 4000;
    // One MULTIAPPEND puts them in the inbox in a second, each match between two other mails.
    RawImap raw("bob@example.test", "bob-pw");
    std::string append = "APPEND INBOX";
    for (int i = 0; i < kMatches; ++i) {
        for (const std::string& subject :
             {"Kestrin' Game: " + token + " #" + std::to_string(i), "Lunch " + token.substr(1)}) {
            const std::string message = "From: alice@example.test\r\nSubject: " + subject + "\r\n\r\nx\r\n";
            append += " {" + std::to_string(message.size()) + "+}\r\n" + message;
        }
    }
    const std::string answer = raw.command(append);
    const auto at = answer.find("APPENDUID ");
    ASSERT_NE(at, std::string::npos) << answer;
    const auto from = answer.find(' ', at + 10) + 1;
    const std::string appended = answer.substr(from, answer.find(']', at) - from);
    struct TakeAway {
        RawImap& raw;
        std::string uids;
        ~TakeAway()
        {
            try {
                raw.command("UID STORE " + uids + " +FLAGS.SILENT (\\Deleted)");
                raw.command("UID EXPUNGE " + uids);
            } catch (const std::exception& e) {
                ADD_FAILURE() << "the test's mail stays in the inbox: " << e.what();
            }
        }
    } takeAway{raw, appended};

    MailAccountService bob(account("bob"));
    signOn(bob);
    const std::vector<Reply> replies = bob.findReplies(token);
    std::vector<std::string> expected;
    for (int i = 0; i < kMatches; ++i)
        expected.push_back("Kestrin' Game: " + token + " #" + std::to_string(i));
    EXPECT_EQ(subjectsOf(replies), expected);
    // A second search, which looks again at what it found, lists them all too.
    EXPECT_EQ(bob.findReplies(token).size(), replies.size());
}

// Looking for the reply never marks the player's mail as read: neither the matches whose
// subjects were read nor the reply whose game file was fetched.
TEST(MailService, ScanningLeavesMailUnread)
{
    REQUIRE_MAILSTACK();
    Folder folder;
    const std::string token = uniqueToken();
    MailAccountService alice(account("alice"));
    signOn(alice);
    sendGame(alice, "bob@example.test", "Kestrin' Game: " + token, "x", folder.file("g.kgm", gameBytes(8)));
    sendGame(alice, "bob@example.test", "Re: our game at " + token, "see you", "");
    MailAccountService bob(account("bob"));
    signOn(bob);
    const auto replies = findUntil(bob, token, 2);
    ASSERT_EQ(replies.size(), 2u);
    for (const Reply& r : replies) {
        if (r.subject.rfind("Kestrin'", 0) == 0) {
            EXPECT_EQ(readFile(bob.fetchGameFile(r)), gameBytes(8));
        }
    }
    RawImap raw("bob@example.test", "bob-pw");
    for (const Reply& r : replies)
        EXPECT_TRUE(raw.unread(r.id)) << r.subject << ": " << raw.flags(r.id);
    clearAway(bob, token);
}
