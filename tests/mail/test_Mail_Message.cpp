// Building and reading the game's mail, without a network.
#include "mail/MailAccount.h"
#include "mail/MailAccountService.h"
#include "mail/MailMessage.h"
#include "MailTestHelpers.h"

#include <gtest/gtest.h>

#include <string>

using namespace kestrin::mail;
using namespace kestrin::mail::test;

namespace {

OutgoingMail sample()
{
    return {"alice@example.test",
            "bob@example.test",
            "Kestrin' Game: 14:03:27",
            " \nThis is an automatic mail from Kestrin' 1.5",
            "Kestrin.kgm",
            gameBytes()};
}

}  // namespace

TEST(MailMessage, RoundTripKeepsSubjectBodyAndAttachmentBytes)
{
    const OutgoingMail out = sample();
    const std::string raw = buildMail(out);
    for (const char* header : {"\r\nFrom: ", "\r\nTo: ", "\r\nDate: ", "\r\nMessage-Id: ", "\r\nSubject: "})
        EXPECT_NE(("\r\n" + raw).find(header), std::string::npos) << header;
    EXPECT_NE(raw.find("Content-Type: application/octet-stream"), std::string::npos);
    EXPECT_NE(raw.find("Content-Transfer-Encoding: base64"), std::string::npos);
    EXPECT_NE(raw.find("filename=Kestrin.kgm"), std::string::npos);
    // Every line ends in CRLF, as SMTP wants.
    for (std::size_t i = raw.find('\n'); i != std::string::npos; i = raw.find('\n', i + 1))
        ASSERT_EQ(raw[i - 1], '\r') << "bare LF at " << i;

    const ReceivedMail in = parseMail(raw);
    EXPECT_EQ(in.subject, out.subject);
    EXPECT_EQ(in.noteText, out.noteText);
    EXPECT_EQ(in.gameFileName, "Kestrin.kgm");
    EXPECT_EQ(gameFileOf(in), out.attachment);
}

// Names and texts that end up in headers cannot add a header or break the subject.
TEST(MailMessage, HeaderTextsCannotInjectHeaders)
{
    OutgoingMail out = sample();
    out.subject = "You've been challenged to a game of Kestrin' by Ann\r\nBcc: x@y.test\r\n\r\nbody, Game: 1:2:3";
    const std::string raw = buildMail(out);
    const std::string headers = raw.substr(0, raw.find("\r\n\r\n"));
    EXPECT_EQ(("\r\n" + headers).find("\r\nBcc:"), std::string::npos) << headers;
    EXPECT_EQ(parseMail(raw).subject, out.subject);  // the receiver gets the text back whole
    EXPECT_EQ(withoutControlCharacters(parseMail(raw).subject),
              "You've been challenged to a game of Kestrin' by Ann  Bcc: x@y.test    body, Game: 1:2:3");
}

TEST(MailMessage, UnicodeSubjectSurvives)
{
    OutgoingMail out = sample();
    out.subject = "Kestrin' Game: 下午2:03:27 – Zoë";
    EXPECT_EQ(parseMail(buildMail(out)).subject, out.subject);
    EXPECT_EQ(decodeSubject("Subject: =?UTF-8?Q?Zo=C3=AB?= wins"), "Zoë wins");
}

TEST(MailMessage, MailboxAddresses)
{
    struct Case {
        const char* text;
        const char* address;  // nullptr: refused
    } cases[] = {
        {"bob@example.test", "bob@example.test"},
        {"Bob <bob@example.test>", "bob@example.test"},
        {"  bob@example.test ", "bob@example.test"},
        {"", nullptr},
        {"bob", nullptr},
        {"bob@", nullptr},
        {"@example.test", nullptr},
        {"bob@example.test, eve@example.test", nullptr},
        {"bob@example.test\r\nRCPT TO:<eve@example.test>", nullptr},
        {"bob@example.test>\r\nDATA", nullptr},
    };
    for (const auto& c : cases) {
        const auto got = mailboxAddress(c.text);
        if (c.address)
            EXPECT_EQ(got.value_or("<none>"), c.address) << c.text;
        else
            EXPECT_FALSE(got.has_value()) << c.text << " gave " << got.value_or("");
    }
}

// What a received mail must hold to give up a game file.
TEST(MailMessage, GameFileChecks)
{
    const std::string good = gameBytes();
    auto mailWith = [](const std::string& name, const std::string& bytes) {
        OutgoingMail out = sample();
        out.attachmentName = name;
        out.attachment = bytes;
        return parseMail(buildMail(out));
    };
    EXPECT_EQ(gameFileOf(mailWith("Kestrin.kgm", good)), good);
    EXPECT_EQ(gameFileOf(mailWith("OUR GAME.KGM", good)), good);  // sent by hand, other name
    EXPECT_EQ(errorOf([&] { gameFileOf(mailWith("holiday.jpg", good)); }), kAttachmentNotFound);
    EXPECT_EQ(errorOf([&] { gameFileOf(mailWith("Kestrin.kgm", good + std::string(128, 'x'))); }), kAttachmentTooLarge);
    EXPECT_EQ(errorOf([&] { gameFileOf(mailWith("Kestrin.kgm", std::string(10 * 1024 * 1024, 'z'))); }),
              kAttachmentTooLarge);
    EXPECT_EQ(errorOf([&] { gameFileOf(mailWith("Kestrin.kgm", good.substr(0, 5000))); }), kInvalidMessage);
    // A game's first save writes only the one byte of the last record: a whole file all the same.
    const std::string firstSave = good.substr(0, kMinGameFileSize);
    EXPECT_EQ(gameFileOf(mailWith("Kestrin.kgm", firstSave)), firstSave);
    EXPECT_EQ(errorOf([&] { gameFileOf(mailWith("Kestrin.kgm", good.substr(0, kMinGameFileSize - 1))); }),
              kInvalidMessage);
    EXPECT_EQ(errorOf([&] { gameFileOf(mailWith("Kestrin.kgm", "")); }), kInvalidMessage);

    const std::string plain = "From: a@b.test\r\nSubject: Kestrin' Game: 1\r\n\r\nno attachment\r\n";
    EXPECT_EQ(errorOf([&] { gameFileOf(parseMail(plain)); }), kAttachmentNotFound);
}

TEST(MailMessage, MalformedMessages)
{
    const std::string good = buildMail(sample());
    // A multipart cut off in the middle of its attachment: the game file comes out partial
    // and is refused, never saved as if whole.
    const std::string cut = good.substr(0, good.size() - 3000);
    EXPECT_NE(errorOf([&] { gameFileOf(parseMail(cut)); }), 0);
    // No headers at all, or nothing.
    EXPECT_EQ(errorOf([&] { parseMail(""); }), kInvalidMessage);
    EXPECT_EQ(errorOf([&] { parseMail(std::string("\0\1\2\3garbage", 11)); }), kInvalidMessage);
    // A multipart whose boundary never appears, and base64 full of junk: read without a crash;
    // no whole game file comes out.
    const std::string noBoundary =
        "From: a@b.test\r\nSubject: x\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"zz\"\r\n\r\n"
        "just text\r\n";
    EXPECT_EQ(errorOf([&] { gameFileOf(parseMail(noBoundary)); }), kAttachmentNotFound);
    const std::string junk =
        "From: a@b.test\r\nSubject: x\r\nMIME-Version: 1.0\r\nContent-Type: application/octet-stream\r\n"
        "Content-Disposition: attachment; filename=Kestrin.kgm\r\nContent-Transfer-Encoding: base64\r\n\r\n"
        "!!!!****%%%%\r\n";
    EXPECT_NE(errorOf([&] { gameFileOf(parseMail(junk)); }), 0);
}

TEST(MailMessage, SearchParts)
{
    // A server without UTF-8 searches for the ASCII runs of the start time.
    struct Case {
        const char* text;
        std::vector<std::string> parts;
    } cases[] = {
        {"14:03:27", {"14:03:27"}},
        {"14時03分27秒", {"14", "03", "27"}},
        {"時分", {}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(asciiParts(c.text), c.parts) << c.text;
    // After a first full search, only earlier matches and new mail.
    EXPECT_EQ(uidRanges({}, 12), (UidRanges{{12, UINT32_MAX}}));
    EXPECT_EQ(uidRanges({1, 2, 3, 7, 9, 10}, 40), (UidRanges{{1, 3}, {7, 7}, {9, 10}, {40, UINT32_MAX}}));
}

TEST(MailAccount, ServerUrls)
{
    struct Case {
        const char* url;
        const char* protocol;
        bool ok, implicitTls, loopback;
    } cases[] = {
        {"imaps://mail.example.com", "imap", true, true, false},
        {"imap://127.0.0.1:1143", "imap", true, false, true},
        {"smtp://localhost:2525", "smtp", true, false, true},
        {"smtps://[::1]:2465", "smtp", true, true, true},
        {"smtp://127.9.9.9", "smtp", true, false, true},
        {"smtp://128.0.0.1", "smtp", true, false, false},
        {"http://mail.example.com", "imap", false, false, false},
        {"smtp://mail.example.com", "imap", false, false, false},
        {"imaps://bob:secret@mail.example.com", "imap", false, false, false},
        {"", "imap", false, false, false},
    };
    for (const auto& c : cases) {
        try {
            const ServerUrl u = parseServerUrl(c.url, c.protocol);
            EXPECT_TRUE(c.ok) << c.url;
            EXPECT_EQ(u.implicitTls, c.implicitTls) << c.url;
            EXPECT_EQ(u.loopback, c.loopback) << c.url;
        } catch (const MailError& e) {
            EXPECT_FALSE(c.ok) << c.url << ": " << e.what();
            EXPECT_EQ(e.number(), kBadAccount);
            EXPECT_EQ(std::string(e.what()).find("secret"), std::string::npos);
        }
    }
}
