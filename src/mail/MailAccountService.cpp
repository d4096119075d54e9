#include "mail/MailAccountService.h"

#include "mail/CurlSession.h"
#include "mail/MailMessage.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/stat.h>

namespace kestrin::mail {

namespace {

std::string uidPath(uint32_t uid) { return "/INBOX/;UID=" + std::to_string(uid); }

int32_t newSessionId() {
    std::random_device rd;
    std::uniform_int_distribution<int32_t> pick(1, INT32_MAX);
    return pick(rd);
}

bool fileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

std::string subjectSearchCommand(const std::string& text) {
    if (text.empty())
        return "UID SEARCH ALL";
    bool ascii = true;
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7f)
            throw MailError(kGeneralFailure, "The inbox cannot be searched for a text with control characters.");
        if (c >= 0x80)
            ascii = false;
    }
    if (!ascii)  // a non-synchronising literal carries the UTF-8 bytes as they are
        return "UID SEARCH CHARSET UTF-8 SUBJECT {" + std::to_string(text.size()) + "+}\r\n" + text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return "UID SEARCH SUBJECT " + quoted + "\"";
}

std::vector<uint32_t> parseSearchResponse(const std::string& response) {
    std::vector<uint32_t> uids;
    std::istringstream lines(response);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string star, keyword;
        words >> star >> keyword;
        if (star != "*" || keyword != "SEARCH")
            continue;
        std::string word;
        while (words >> word) {
            if (word.empty() || word.find_first_not_of("0123456789") != std::string::npos || word.size() > 10)
                continue;
            const unsigned long long v = std::stoull(word);
            if (v > 0 && v <= UINT32_MAX)
                uids.push_back(static_cast<uint32_t>(v));
        }
    }
    std::sort(uids.begin(), uids.end());  // UIDs grow in inbox order
    uids.erase(std::unique(uids.begin(), uids.end()), uids.end());
    return uids;
}

MailAccountService::MailAccountService(MailAccount account) : m_account(std::move(account)) {}

MailAccountService::~MailAccountService() = default;

void MailAccountService::signOn() {
    if (m_sessionId != 0)
        return;
    if (!mailboxAddress(m_account.address))
        throw MailError(kBadAccount, "Your own mail address is missing or not a valid address.");
    auto imap = std::make_unique<CurlSession>(m_account, m_account.imapUrl, "imap");
    auto smtp = std::make_unique<CurlSession>(m_account, m_account.smtpUrl, "smtp");
    imap->perform(CurlSession::Request::run("/", "NOOP"));
    smtp->perform(CurlSession::Request::run("", "NOOP"));
    m_imap = std::move(imap);
    m_smtp = std::move(smtp);
    m_sessionId = newSessionId();
}

void MailAccountService::signOff() {
    m_sessionId = 0;
    m_imap.reset();
    m_smtp.reset();
    m_uids.clear();
    m_fetched.clear();
    m_index = -1;
}

void MailAccountService::requireSession() const {
    if (m_sessionId == 0 || !m_imap || !m_smtp)
        throw MailError(kInvalidSession, "Not signed on to mail.");
    if (m_messagesSessionId != m_sessionId)
        throw MailError(kInvalidSession, "The message control does not hold the current mail session.");
}

void MailAccountService::compose() {
    requireSession();
    m_out = Outgoing{};
    m_index = -1;
}

void MailAccountService::setRecipientAddress(const std::string& address) { m_out.recipient = address; }

void MailAccountService::resolveName() {
    if (!mailboxAddress(m_out.recipient))
        throw MailError(kUnknownRecipient, "\"" + withoutControlCharacters(m_out.recipient) +
                                               "\" is not a valid mail address.");
}

void MailAccountService::send() {
    requireSession();
    const auto to = mailboxAddress(m_out.recipient);
    if (!to)
        throw MailError(kUnknownRecipient, "\"" + withoutControlCharacters(m_out.recipient) +
                                               "\" is not a valid mail address.");
    const auto from = mailboxAddress(m_account.address);
    if (!from)
        throw MailError(kBadAccount, "Your own mail address is missing or not a valid address.");

    OutgoingMail mail{*from, *to, m_out.subject, m_out.noteText, m_out.attachmentName, {}};
    if (mail.attachmentName.empty())
        mail.attachmentName = "Kestrin.kgm";
    if (m_out.attachmentPath.empty()) {
        mail.attachmentName.clear();  // nothing to attach
    } else {
        std::ifstream in(m_out.attachmentPath, std::ios::binary);
        if (!in)
            throw MailError(kAttachmentNotFound, "The game file \"" + m_out.attachmentPath +
                                                     "\" cannot be read: " + std::strerror(errno) + ".");
        std::string bytes(kMaxGameFileSize + 1, '\0');
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        bytes.resize(static_cast<std::size_t>(in.gcount()));
        if (bytes.size() > kMaxGameFileSize)
            throw MailError(kAttachmentTooLarge, "\"" + m_out.attachmentPath +
                                                     "\" is larger than a game file can be; it was not sent.");
        mail.attachment = std::move(bytes);
    }
    const std::string message = buildMail(mail);
    m_smtp->perform(CurlSession::Request::mail(*from, *to, message));
}

void MailAccountService::fetch() {
    requireSession();
    const std::string command = subjectSearchCommand(m_filter);
    const std::string answer = m_imap->perform(CurlSession::Request::run("/INBOX", command));
    m_uids = parseSearchResponse(answer);
    m_fetched.clear();
    m_index = 0;
}

void MailAccountService::setMessageIndex(int32_t index) {
    if (index < 0 || index >= messageCount())
        throw MailError(kNoSuchMessage, "There is no fetched message number " + std::to_string(index) + ".");
    m_index = index;
}

uint32_t MailAccountService::currentUid() const {
    requireSession();
    return m_uids.at(static_cast<std::size_t>(m_index));
}

std::string MailAccountService::subject() const {
    if (m_index < 0)
        return m_out.subject;
    if (m_index >= messageCount())
        return {};  // nothing selected: matches nothing
    const uint32_t uid = currentUid();
    Fetched& f = m_fetched[uid];
    if (!f.subject) {
        const std::string header =
            m_imap->perform(CurlSession::Request::read(uidPath(uid) + ";SECTION=HEADER.FIELDS%20(SUBJECT)", 64 * 1024));
        f.subject = withoutControlCharacters(decodeSubject(header));
    }
    return *f.subject;
}

MailAccountService::Fetched& MailAccountService::readWhole(uint32_t uid) const {
    Fetched& f = m_fetched[uid];
    if (!f.noteText) {
        const std::string raw = m_imap->perform(CurlSession::Request::read(uidPath(uid), kMaxMessageSize));
        ReceivedMail mail = parseMail(raw);
        f.noteText = mail.noteText;
        if (!f.subject)
            f.subject = withoutControlCharacters(mail.subject);
        f.savedPath.clear();
        m_folder.write("Kestrin-" + std::to_string(uid) + ".kgm", gameFileOf(mail));
        f.savedPath = m_folder.path() + "/Kestrin-" + std::to_string(uid) + ".kgm";
    }
    return f;
}

std::string MailAccountService::noteText() const {
    if (m_index < 0)
        return m_out.noteText;
    if (m_index >= messageCount())
        return {};
    const uint32_t uid = currentUid();
    Fetched& f = m_fetched[uid];
    if (!f.noteText) {
        const std::string raw = m_imap->perform(CurlSession::Request::read(uidPath(uid), kMaxMessageSize));
        f.noteText = parseMail(raw).noteText;
    }
    return *f.noteText;
}

std::string MailAccountService::attachmentPathName() const {
    if (m_index < 0)
        return m_out.attachmentPath;
    if (m_index >= messageCount())
        return {};
    const uint32_t uid = currentUid();
    Fetched& f = m_fetched[uid];
    if (f.savedPath.empty() || !fileExists(f.savedPath)) {
        // Read again: the caller may have moved the saved copy away already.
        f.noteText.reset();
        readWhole(uid);
    }
    return f.savedPath;
}

void MailAccountService::deleteMessage(int16_t) {
    requireSession();
    if (m_index < 0 || m_index >= messageCount())
        throw MailError(kNoSuchMessage, "No fetched message is selected.");
    const uint32_t uid = currentUid();
    const auto it = m_fetched.find(uid);
    if (it == m_fetched.end() || it->second.savedPath.empty())
        throw MailError(kNotSaved, "The message was not deleted: its game file has not been saved yet.");
    const std::string id = std::to_string(uid);
    m_imap->perform(CurlSession::Request::run("/INBOX", "UID STORE " + id + " +FLAGS.SILENT (\\Deleted)"));
    try {
        m_imap->perform(CurlSession::Request::run("/INBOX", "UID EXPUNGE " + id));
    } catch (const MailError&) {
        // Without UIDPLUS only a plain expunge is left; it removes what is flagged anyway.
        m_imap->perform(CurlSession::Request::run("/INBOX", "EXPUNGE"));
    }
    m_fetched.erase(uid);
    m_uids.erase(m_uids.begin() + m_index);
    if (m_index >= messageCount())
        m_index = std::max(0, messageCount() - 1);
}

int32_t MailAccountService::inboxSize() {
    if (m_sessionId == 0 || !m_imap)
        throw MailError(kInvalidSession, "Not signed on to mail.");
    const std::string answer = m_imap->perform(CurlSession::Request::run("/", "STATUS INBOX (MESSAGES)"));
    const auto pos = answer.find("MESSAGES ");
    if (pos == std::string::npos)
        throw MailError(kGeneralFailure, "The IMAP server did not tell the size of the inbox.");
    return static_cast<int32_t>(std::strtol(answer.c_str() + pos + 9, nullptr, 10));
}

}  // namespace kestrin::mail
