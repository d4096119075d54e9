#include "mail/MailAccountService.h"

#include "mail/CurlSession.h"
#include "mail/MailMessage.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

namespace kestrin::mail {

namespace {

std::string uidPath(uint32_t uid) { return "/INBOX/;UID=" + std::to_string(uid); }

int32_t newSessionId() {
    std::random_device rd;
    std::uniform_int_distribution<int32_t> pick(1, INT32_MAX);
    return pick(rd);
}

bool hasCapability(const std::string& answer, const std::string& name) {
    std::istringstream words(answer);
    std::string word;
    while (words >> word)
        if (word == name)
            return true;
    return false;
}

}  // namespace

std::string subjectSearchCommand(const std::string& text, bool extended, const std::string& uidSet) {
    // The extended answer (ESEARCH) lists the matches as ranges on one short line; the plain
    // one can grow past what libcurl passes on whole.
    std::string command = extended ? "UID SEARCH RETURN (ALL) " : "UID SEARCH ";
    bool ascii = true;
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7f)
            throw MailError(kGeneralFailure, "The inbox cannot be searched for a text with control characters.");
        if (c >= 0x80)
            ascii = false;
    }
    if (!ascii)
        command += "CHARSET UTF-8 ";
    if (!uidSet.empty())
        command += "UID " + uidSet + (text.empty() ? "" : " ");
    if (text.empty())
        return uidSet.empty() ? command + "ALL" : command;
    if (!ascii)  // a non-synchronising literal carries the UTF-8 bytes as they are
        return command + "SUBJECT {" + std::to_string(text.size()) + "+}\r\n" + text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return command + "SUBJECT " + quoted + "\"";
}

std::string uidSetText(const std::vector<uint32_t>& uids, uint32_t from) {
    std::string out;
    for (std::size_t i = 0; i < uids.size();) {
        std::size_t j = i;
        while (j + 1 < uids.size() && uids[j + 1] == uids[j] + 1)
            ++j;
        out += std::to_string(uids[i]);
        if (j > i)
            out += ":" + std::to_string(uids[j]);
        out += ',';
        i = j + 1;
    }
    return out + std::to_string(from) + ":*";
}

namespace {

constexpr std::size_t kMaxListed = 1000000;  // a server cannot make us hold more

void addUidSet(const std::string& set, std::vector<uint32_t>& uids) {
    std::istringstream parts(set);
    std::string part;
    while (std::getline(parts, part, ',')) {
        const auto colon = part.find(':');
        const std::string a = part.substr(0, colon);
        const std::string b = colon == std::string::npos ? a : part.substr(colon + 1);
        auto number = [](const std::string& w) -> uint64_t {
            if (w.empty() || w.size() > 10 || w.find_first_not_of("0123456789") != std::string::npos)
                return 0;
            const uint64_t v = std::stoull(w);
            return v <= UINT32_MAX ? v : 0;
        };
        uint64_t lo = number(a), hi = number(b);
        if (!lo || !hi)
            continue;
        if (lo > hi)
            std::swap(lo, hi);
        for (uint64_t v = lo; v <= hi && uids.size() < kMaxListed; ++v)
            uids.push_back(static_cast<uint32_t>(v));
    }
}

}  // namespace

std::vector<uint32_t> parseSearchResponse(const std::string& response) {
    std::vector<uint32_t> uids;
    std::istringstream lines(response);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::istringstream words(line);
        std::string star, keyword;
        words >> star >> keyword;
        if (star != "*")
            continue;
        std::string word;
        if (keyword == "SEARCH") {
            while (words >> word)
                addUidSet(word, uids);
        } else if (keyword == "ESEARCH") {
            // * ESEARCH (TAG "A4") UID ALL 4:18,21
            while (words >> word)
                if (word == "ALL" && words >> word)
                    addUidSet(word, uids);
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
    // What the server offers after the login, which may differ from its greeting.
    const std::string capabilities = imap->perform(CurlSession::Request::run("/", "CAPABILITY"));
    smtp->perform(CurlSession::Request::run("", "NOOP"));
    m_uidPlus = hasCapability(capabilities, "UIDPLUS");
    m_imap = std::move(imap);
    m_smtp = std::move(smtp);
    m_sessionId = newSessionId();
}

void MailAccountService::signOff() {
    m_sessionId = 0;
    m_searched = {};
    m_imap.reset();
    m_smtp.reset();
    m_subjects.clear();
    m_saved.clear();
}

void MailAccountService::requireSession() const {
    if (m_sessionId == 0 || !m_imap || !m_smtp)
        throw MailError(kInvalidSession, "Not signed on to mail.");
}

void MailAccountService::sendGame(const std::string& to, const std::string& subject, const std::string& body,
                                  const std::string& filePath) {
    requireSession();
    const auto recipient = mailboxAddress(to);
    if (!recipient)
        throw MailError(kUnknownRecipient, "\"" + withoutControlCharacters(to) + "\" is not a valid mail address.");
    const auto from = mailboxAddress(m_account.address);
    if (!from)
        throw MailError(kBadAccount, "Your own mail address is missing or not a valid address.");

    OutgoingMail mail{*from, *recipient, subject, body, "Kestrin.kgm", {}};
    if (filePath.empty()) {
        mail.attachmentName.clear();  // nothing to attach
    } else {
        std::ifstream in(filePath, std::ios::binary);
        if (!in)
            throw MailError(kAttachmentNotFound,
                            "The game file \"" + filePath + "\" cannot be read: " + std::strerror(errno) + ".");
        std::string bytes(kMaxGameFileSize + 1, '\0');
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        bytes.resize(static_cast<std::size_t>(in.gcount()));
        if (bytes.size() > kMaxGameFileSize)
            throw MailError(kAttachmentTooLarge,
                            "\"" + filePath + "\" is larger than a game file can be; it was not sent.");
        mail.attachment = std::move(bytes);
    }
    const std::string message = buildMail(mail);
    m_smtp->perform(CurlSession::Request::mail(*from, *recipient, message));
}

namespace {

uint64_t statusValue(const std::string& answer, const std::string& name) {
    const auto pos = answer.find(name + " ");
    if (pos == std::string::npos)
        return 0;
    return std::strtoull(answer.c_str() + pos + name.size() + 1, nullptr, 10);
}

}  // namespace

std::vector<uint32_t> MailAccountService::search(const std::string& text, const std::string& uidSet) {
    if (m_extendedSearch) {
        try {
            return parseSearchResponse(
                m_imap->perform(CurlSession::Request::run("/INBOX", subjectSearchCommand(text, true, uidSet))));
        } catch (const MailError&) {
            if (!m_imap->lastExchangeRefused())
                throw;
            m_extendedSearch = false;  // a server without ESEARCH; the plain answer will do
        }
    }
    return parseSearchResponse(
        m_imap->perform(CurlSession::Request::run("/INBOX", subjectSearchCommand(text, false, uidSet))));
}

std::vector<Reply> MailAccountService::findReplies(const std::string& startTime) {
    requireSession();
    // Mail never changes its subject and new mail always gets a higher UID, so after one full
    // search only the matches found before and the mail that came since need a look: a scan
    // then costs the same in a full inbox as in an empty one.
    uint64_t uidNext = 0, validity = 0;
    // Mail taken away or added elsewhere since the last look is seen only after a sync.
    m_imap->perform(CurlSession::Request::run("/INBOX", "NOOP"));
    try {
        const std::string status =
            m_imap->perform(CurlSession::Request::run("/", "STATUS INBOX (UIDNEXT UIDVALIDITY)"));
        uidNext = statusValue(status, "UIDNEXT");
        validity = statusValue(status, "UIDVALIDITY");
    } catch (const MailError&) {
        if (!m_imap->lastExchangeRefused())
            throw;
    }
    if (validity == 0 || validity != m_searched.validity) {
        m_subjects.clear();  // the UIDs name other messages now
        m_saved.clear();
    }
    const bool incremental = m_searched.valid && m_searched.text == startTime && validity != 0 &&
                             m_searched.validity == validity && uidNext != 0 && uidNext <= UINT32_MAX;
    std::vector<uint32_t> uids =
        search(startTime, incremental ? uidSetText(m_searched.matches, m_searched.upTo) : "");
    if (incremental) {
        // "n:*" names the last message even when n is past it: keep only what can be new.
        std::erase_if(uids, [&](uint32_t uid) {
            return uid < m_searched.upTo &&
                   !std::binary_search(m_searched.matches.begin(), m_searched.matches.end(), uid);
        });
    }
    if (uidNext != 0 && uidNext <= UINT32_MAX && validity != 0)
        m_searched = {true, startTime, validity, static_cast<uint32_t>(uidNext), uids};
    else
        m_searched = {};
    std::vector<Reply> replies;
    replies.reserve(uids.size());
    for (const uint32_t uid : uids)
        replies.push_back({uid, subjectOf(uid)});
    return replies;
}

std::string MailAccountService::subjectOf(uint32_t uid) {
    const auto known = m_subjects.find(uid);
    if (known != m_subjects.end())
        return known->second;
    const std::string header =
        m_imap->perform(CurlSession::Request::read(uidPath(uid) + ";SECTION=HEADER.FIELDS%20(SUBJECT)", 64 * 1024));
    return m_subjects[uid] = withoutControlCharacters(decodeSubject(header));
}

std::string MailAccountService::fetchGameFile(const Reply& reply) {
    requireSession();
    m_saved.erase(reply.id);
    const std::string raw = m_imap->perform(CurlSession::Request::read(uidPath(reply.id), kMaxMessageSize));
    const ReceivedMail mail = parseMail(raw);
    const std::string path = m_folder.write("Kestrin-" + std::to_string(reply.id) + ".kgm", gameFileOf(mail));
    m_saved.insert(reply.id);
    return path;
}

void MailAccountService::deleteReply(const Reply& reply) {
    requireSession();
    if (!m_saved.count(reply.id))
        throw MailError(kNotSaved, "The message was not deleted: its game file has not been saved yet.");
    const std::string id = std::to_string(reply.id);
    m_imap->perform(CurlSession::Request::run("/INBOX", "UID STORE " + id + " +FLAGS.SILENT (\\Deleted)"));
    // A plain EXPUNGE also removes every message that another client flagged for deletion:
    // it is used only on a server that has nothing else, never as a way round a failure.
    m_imap->perform(CurlSession::Request::run("/INBOX", m_uidPlus ? "UID EXPUNGE " + id : std::string("EXPUNGE")));
    m_saved.erase(reply.id);
    m_subjects.erase(reply.id);
    std::erase(m_searched.matches, reply.id);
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

ServerCheck checkServers(const MailAccount& account) {
    ServerCheck check;
    try {
        CurlSession imap(account, account.imapUrl, "imap");
        const std::string answer = imap.perform(CurlSession::Request::run("/", "STATUS INBOX (MESSAGES)"));
        check.imapOk = true;
        if (const auto pos = answer.find("MESSAGES "); pos != std::string::npos)
            check.inboxSize = static_cast<int32_t>(std::strtol(answer.c_str() + pos + 9, nullptr, 10));
    } catch (const MailError& e) {
        check.imap = e.description();
    }
    try {
        if (!mailboxAddress(account.address))
            throw MailError(kBadAccount, "Your own mail address is missing or not a valid address.");
        CurlSession smtp(account, account.smtpUrl, "smtp");
        smtp.perform(CurlSession::Request::run("", "NOOP"));
        check.smtpOk = true;
    } catch (const MailError& e) {
        check.smtp = e.description();
    }
    return check;
}

}  // namespace kestrin::mail
