// The mail service against real Postfix and Dovecot on loopback.
#include "MailStack.h"

#include "mail/CurlSession.h"
#include "mail/MailAccountService.h"
#include "mail/MailMessage.h"

#include <gtest/gtest.h>

#include <chrono>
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

std::string gameBytes(char seed) {
    std::string bytes(kMaxGameFileSize, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 131 + static_cast<std::size_t>(seed)) % 256);
    return bytes;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class Folder {
public:
    Folder() : m_path(std::filesystem::temp_directory_path() / ("kestrin-mailtest-" + uniqueToken())) {
        std::filesystem::create_directories(m_path);
    }
    ~Folder() { std::filesystem::remove_all(m_path); }
    std::string file(const std::string& name, const std::string& bytes) const {
        const auto p = (m_path / name).string();
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }

private:
    std::filesystem::path m_path;
};

void signOn(MailService& s) {
    s.signOn();
    s.setMessagesSessionId(s.sessionId());
}

/// The game's sending sequence, in its order.
void sendGame(MailService& s, const std::string& to, const std::string& subject, const std::string& note,
              const std::string& path) {
    s.setMessagesSessionId(s.sessionId());
    s.compose();
    s.setSubject(subject);
    s.setNoteText(note);
    s.setRecipientAddress(to);
    s.setRecipientType(1);
    s.resolveName();
    s.setAttachmentType(0);
    s.setAttachmentIndex(0);
    s.setAttachmentName("Kestrin.kgm");
    s.setAttachmentPathName(path);
    s.setAttachmentPosition(s.messageCount());
    s.send();
}

/// Delivery runs behind SMTP: fetch until `count` messages are listed.
void fetchUntil(MailService& s, const std::string& filter, int count) {
    s.setFetchSubjectFilter(filter);
    const auto end = std::chrono::steady_clock::now() + 15s;
    for (;;) {
        s.fetch();
        if (s.messageCount() >= count || std::chrono::steady_clock::now() > end)
            break;
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_EQ(s.messageCount(), count) << "messages with \"" << filter << "\" did not arrive";
}

int32_t errorOf(auto&& call, std::string* words = nullptr) {
    try {
        call();
    } catch (const MailError& e) {
        if (words)
            *words = e.description();
        return e.number();
    }
    return 0;
}

/// A loopback port with nothing listening.
int deadPort() {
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
TEST(MailService, SendAndReadBackOverEachTransport) {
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
        fetchUntil(bob, token, 1);
        bob.setMessageIndex(0);
        EXPECT_EQ(bob.subject(), subject);
        EXPECT_EQ(bob.noteText(), note);
        const std::string saved = bob.attachmentPathName();
        EXPECT_EQ(readFile(saved), game);
        struct stat st {};
        ASSERT_EQ(::stat(std::filesystem::path(saved).parent_path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << "the saved game lies in a private folder";
        bob.deleteMessage(0);
    }
}

TEST(MailService, SignOnSignOffAndTheIdentifier) {
    REQUIRE_MAILSTACK();
    MailAccountService s(account("bob"));
    EXPECT_EQ(s.sessionId(), 0);
    EXPECT_EQ(errorOf([&] { s.fetch(); }), kInvalidSession);
    s.signOn();
    const int32_t id = s.sessionId();
    EXPECT_NE(id, 0);
    s.signOn();  // signing on again keeps the session
    EXPECT_EQ(s.sessionId(), id);
    EXPECT_EQ(errorOf([&] { s.fetch(); }), kInvalidSession) << "the messages control needs the session first";
    s.setMessagesSessionId(id);
    s.setFetchSubjectFilter(uniqueToken());
    s.fetch();
    EXPECT_EQ(s.messageCount(), 0);
    EXPECT_GE(s.inboxSize(), 0);
    s.signOff();
    EXPECT_EQ(s.sessionId(), 0);
    EXPECT_EQ(errorOf([&] { s.fetch(); }), kInvalidSession);
    s.signOn();
    EXPECT_NE(s.sessionId(), 0);
}

// The scan lists only the matching messages, in inbox order, whatever else the inbox holds:
// the same messages, in the same order, as reading every subject of the inbox would find.
TEST(MailService, SearchFindsMatchesInInboxOrderAmongDecoys) {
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
    fetchUntil(bob, decoy, 24);
    fetchUntil(bob, token, 3);
    std::vector<std::string> found;
    for (int i = 0; i < bob.messageCount(); ++i) {
        bob.setMessageIndex(i);
        found.push_back(bob.subject());
    }
    // One past the end is refused and leaves the last message selected.
    EXPECT_EQ(errorOf([&] { bob.setMessageIndex(3); }), kNoSuchMessage);
    EXPECT_EQ(bob.messageIndex(), 2);

    // The slow way: every subject of the inbox, in order. Other tests share the inbox and
    // may take their mail away meanwhile; what vanishes is not ours.
    MailAccountService all(account("bob"));
    signOn(all);
    all.setFetchSubjectFilter("");
    all.fetch();
    std::vector<std::string> expected;
    for (int i = 0; i < all.messageCount(); ++i) {
        all.setMessageIndex(i);
        try {
            const std::string subject = all.subject();
            if (subject.find(token) != std::string::npos)
                expected.push_back(subject);
        } catch (const MailError&) {
        }
    }
    EXPECT_EQ(found, expected);

    // Later fetches look only at what is new, and still list exactly the matches: one that
    // arrives is added in its place, one taken away elsewhere is gone.
    sendGame(alice, "bob@example.test", "Kestrin' Game: " + token + " late", "x", path);
    sendGame(alice, "bob@example.test", "Lunch again " + decoy, "x", path);
    fetchUntil(bob, decoy, 25);
    fetchUntil(bob, token, 4);
    bob.setMessageIndex(3);
    EXPECT_EQ(bob.subject(), "Kestrin' Game: " + token + " late");
    all.setFetchSubjectFilter(token);
    all.fetch();
    all.setMessageIndex(0);
    all.attachmentPathName();
    all.deleteMessage(0);
    bob.fetch();
    ASSERT_EQ(bob.messageCount(), 3);
    for (int i = 0; i < 3; ++i) {
        bob.setMessageIndex(i);
        EXPECT_EQ(bob.subject(), i < 2 ? expected[static_cast<std::size_t>(i + 1)] : "Kestrin' Game: " + token + " late");
    }

    for (const std::string& filter : {token, decoy}) {
        bob.setFetchSubjectFilter(filter);
        bob.fetch();
        while (bob.messageCount() > 0) {
            bob.setMessageIndex(0);
            bob.attachmentPathName();
            bob.deleteMessage(0);
        }
        bob.fetch();
        EXPECT_EQ(bob.messageCount(), 0);
    }
}

// Deleting removes the message for good, and only once its game file has been saved.
TEST(MailService, DeleteOnlyAfterTheGameFileWasSaved) {
    REQUIRE_MAILSTACK();
    Folder folder;
    const std::string token = uniqueToken();
    MailAccountService alice(account("alice"));
    signOn(alice);
    sendGame(alice, "bob@example.test", "Kestrin' Game: " + token, "x", folder.file("g.kgm", gameBytes(2)));

    MailAccountService bob(account("bob"));
    signOn(bob);
    fetchUntil(bob, token, 1);
    bob.setMessageIndex(0);
    EXPECT_EQ(errorOf([&] { bob.deleteMessage(0); }), kNotSaved);
    bob.fetch();
    EXPECT_EQ(bob.messageCount(), 1) << "the unsaved message is still there";

    const std::string saved = bob.attachmentPathName();
    std::filesystem::remove(saved);  // the scan moves the file away before the load deletes
    bob.deleteMessage(0);
    EXPECT_EQ(bob.messageCount(), 0);

    MailAccountService again(account("bob"));
    signOn(again);
    again.setFetchSubjectFilter(token);
    again.fetch();
    EXPECT_EQ(again.messageCount(), 0);
}

// Mail that is no game: no attachment, a file too large, a subject with control characters.
TEST(MailService, ReceivedMailThatIsNoGame) {
    REQUIRE_MAILSTACK();
    Folder folder;
    const std::string token = uniqueToken();
    MailAccountService alice(account("alice"));
    signOn(alice);
    sendGame(alice, "bob@example.test", "Kestrin' Game: " + token + " none", "x", "");
    sendGame(alice, "bob@example.test", "Kestrin' Game: " + token + " whole", "x",
             folder.file("g.kgm", gameBytes(3)));
    sendGame(alice, "bob@example.test", "Kestrin' Game: " + token + "\r\nBcc: eve@example.test\t\x01", "x",
             folder.file("g2.kgm", gameBytes(4)));

    MailAccountService bob(account("bob"));
    signOn(bob);
    fetchUntil(bob, token, 3);
    // Delivery may reorder them: tell them apart by subject.
    int none = -1, controls = -1;
    for (int i = 0; i < 3; ++i) {
        bob.setMessageIndex(i);
        const std::string subject = bob.subject();
        EXPECT_EQ(subject.find_first_of("\r\n\t\x01"), std::string::npos) << subject;
        if (subject.find(" none") != std::string::npos)
            none = i;
        else if (subject.find("Bcc:") != std::string::npos)
            controls = i;
    }
    ASSERT_TRUE(none >= 0 && controls >= 0);

    bob.setMessageIndex(none);
    EXPECT_EQ(errorOf([&] { bob.attachmentPathName(); }), kAttachmentNotFound);
    EXPECT_EQ(errorOf([&] { bob.deleteMessage(0); }), kNotSaved);

    bob.setMessageIndex(controls);
    EXPECT_EQ(bob.subject().rfind("Kestrin' Game: " + token, 0), 0u) << bob.subject();
    EXPECT_EQ(readFile(bob.attachmentPathName()), gameBytes(4));
}

TEST(MailService, TenMegabyteAttachmentIsRefusedUnread) {
    REQUIRE_MAILSTACK();
    const std::string token = uniqueToken();
    // The service never sends such a file; put the mail straight through SMTP.
    const OutgoingMail big{"alice@example.test", "bob@example.test", "Kestrin' Game: " + token, "x", "Kestrin.kgm",
                           std::string(10 * 1024 * 1024, 'z')};
    const std::string raw = buildMail(big);
    CurlSession smtp(account("alice"), "smtp://127.0.0.1:2525", "smtp");
    smtp.perform(CurlSession::Request::mail("alice@example.test", "bob@example.test", raw));
    MailAccountService bob(account("bob"));
    signOn(bob);
    fetchUntil(bob, token, 1);
    bob.setMessageIndex(0);
    std::string words;
    EXPECT_EQ(errorOf([&] { bob.attachmentPathName(); }, &words), kAttachmentTooLarge) << words;
    EXPECT_EQ(words.find("Logout"), std::string::npos) << "not the server's answer to the read: " << words;
    EXPECT_EQ(errorOf([&] { bob.deleteMessage(0); }), kNotSaved);
}

// A message taken away by another client: the error says so, and quotes no goodbye as the
// server's answer to the read.
TEST(MailService, MessageGoneMeanwhileIsSaidPlainly) {
    REQUIRE_MAILSTACK();
    Folder folder;
    const std::string token = uniqueToken();
    MailAccountService alice(account("alice"));
    signOn(alice);
    sendGame(alice, "bob@example.test", "Kestrin' Game: " + token, "x", folder.file("g.kgm", gameBytes(6)));
    MailAccountService bob(account("bob")), other(account("bob"));
    signOn(bob);
    signOn(other);
    fetchUntil(bob, token, 1);
    fetchUntil(other, token, 1);
    other.setMessageIndex(0);
    other.attachmentPathName();
    other.deleteMessage(0);
    bob.setMessageIndex(0);
    std::string words;
    EXPECT_EQ(errorOf([&] { bob.attachmentPathName(); }, &words), kGeneralFailure);
    EXPECT_NE(words.find("no longer in the inbox"), std::string::npos) << words;
    EXPECT_EQ(words.find("Logout"), std::string::npos) << words;
}

// Server addresses whose port speaks the other protocol are named as such at once.
TEST(MailService, PortOfTheOtherProtocolIsNamedAtOnce) {
    REQUIRE_MAILSTACK();
    MailAccount imapAtSmtp = account("bob");
    imapAtSmtp.imapUrl = "imap://127.0.0.1:2525";
    MailAccount smtpAtImap = account("bob");
    smtpAtImap.smtpUrl = "smtp://127.0.0.1:1143";
    for (const auto& [a, words] : {std::pair{imapAtSmtp, "not as an IMAP server"}, {smtpAtImap, "not as an SMTP server"}}) {
        MailAccountService s(a);
        std::string said;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(errorOf([&] { s.signOn(); }, &said), kBadAccount) << said;
        EXPECT_LT(std::chrono::steady_clock::now() - start, 3s) << "waited for the timeout";
        EXPECT_NE(said.find(words), std::string::npos) << said;
    }
}

TEST(MailService, RefusedRecipientIs32014) {
    REQUIRE_MAILSTACK();
    Folder folder;
    MailAccountService alice(account("alice"));
    signOn(alice);
    std::string words;
    EXPECT_EQ(errorOf([&] { sendGame(alice, "nobody@example.test", "x", "x", folder.file("g.kgm", gameBytes(5))); },
                      &words),
              kUnknownRecipient);
    EXPECT_NE(words.find("550"), std::string::npos) << "the server's words: " << words;
    EXPECT_EQ(errorOf([&] { sendGame(alice, "not an address", "x", "x", ""); }), kUnknownRecipient);
    // The session goes on: the next send works.
    sendGame(alice, "bob@example.test", "Kestrin' Game: " + uniqueToken(), "x", folder.file("g.kgm", gameBytes(5)));
}

// Each way a sign-on fails leaves the identifier 0, says what went wrong, and never shows
// the password.
TEST(MailService, SignOnFailures) {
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
