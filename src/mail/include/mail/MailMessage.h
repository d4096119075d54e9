#pragma once
/// Building the game's mail and reading received ones, with GMime. UI-free and network-free,
/// so the formats test on their own.

#include <cstddef>
#include <optional>
#include <string>

namespace kestrin::mail {

/// The largest game file: 108 records of 128 bytes.
constexpr std::size_t kMaxGameFileSize = 13824;
constexpr std::size_t kGameFileRecordLength = 128;
/// The smallest whole game file: 107 records and the one byte of the last (the game style),
/// which is what a game's first save writes.
constexpr std::size_t kMinGameFileSize = 107 * kGameFileRecordLength + 1;

struct OutgoingMail {
    std::string from;            ///< the player's address
    std::string to;              ///< the opponent's address
    std::string subject;         ///< as given; GMime encodes what a header cannot carry
    std::string noteText;        ///< the body, LF line ends
    std::string attachmentName;  ///< "Kestrin.kgm"; empty: no attachment
    std::string attachment;      ///< the game file's bytes
};

/// The whole message, CRLF line ends, ready for SMTP: From, To, Subject, Date, Message-ID,
/// a text part and the game file as application/octet-stream in base64.
std::string buildMail(const OutgoingMail& mail);

/// The bare address of a single mailbox ("Bob <bob@x>" gives "bob@x"), or nothing when the
/// text is not exactly one usable address (no control characters, spaces or brackets).
std::optional<std::string> mailboxAddress(const std::string& text);

/// The decoded Subject of a header block or whole message; empty when there is none.
std::string decodeSubject(const std::string& headerBlock);

/// Control characters become spaces, so a received text cannot break a line or a label.
std::string withoutControlCharacters(std::string text);

struct ReceivedMail {
    std::string subject;
    std::string noteText;
    std::optional<std::string> gameFile;  ///< the decoded bytes of the game-file attachment
    std::string gameFileName;
    int attachments = 0;  ///< parts that carry a file name, the game file among them
    /// The bare address of the first mailbox of From and of Reply-To; empty when the header
    /// is missing or names no usable address (see mailboxAddress).
    std::string from;
    std::string replyTo;
};

/// Parses a received message. Throws MailError: kInvalidMessage when it is no mail at all;
/// the game-file checks are left to gameFileOf().
ReceivedMail parseMail(const std::string& raw);

/// Where an answer to the mail goes: Reply-To when it names an address, else From; empty
/// when neither does.
const std::string& senderOf(const ReceivedMail& mail);

/// The game file of a parsed mail. Throws MailError: kAttachmentNotFound when the mail
/// carries no *.kgm attachment, kAttachmentTooLarge when it is larger than a game file can
/// be, kInvalidMessage when it is empty or not whole records (damaged in transit).
const std::string& gameFileOf(const ReceivedMail& mail);

}  // namespace kestrin::mail
