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

int32_t newSessionId()
{
    std::random_device rd;
    std::uniform_int_distribution<int32_t> pick(1, INT32_MAX);
    return pick(rd);
}

bool isAscii(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool hasCapability(const std::string& answer, const std::string& name)
{
    std::istringstream words(answer);
    std::string word;
    while (words >> word)
        if (word == name)
            return true;
    return false;
}

}  // namespace

namespace {

std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

void refuseControls(const std::string& text)
{
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f)
            throw MailError(kGeneralFailure, "The inbox cannot be searched for a text with control characters.");
}

std::string searchCommand(const std::string& criteria, bool extended, const std::string& uidSet,
                          const std::string& charset = "")
{
    // The extended answer (ESEARCH) lists the matches as ranges on one line; the plain one
    // names every match.
    std::string command = extended ? "UID SEARCH RETURN (ALL) " : "UID SEARCH ";
    command += charset;
    if (!uidSet.empty())
        command += "UID " + uidSet + (criteria.empty() ? "" : " ");
    if (criteria.empty())
        return uidSet.empty() ? command + "ALL" : command;
    return command + criteria;
}

}  // namespace

std::string subjectSearchCommand(const std::string& text, bool extended, const std::string& uidSet)
{
    refuseControls(text);
    const bool ascii =
        std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    // libcurl sends a command as one line, so the UTF-8 text goes in quotes rather than as a
    // literal; a server that refuses it gets asciiSubjectSearchCommand instead.
    return searchCommand(text.empty() ? "" : "SUBJECT " + quoted(text), extended, uidSet,
                         ascii ? "" : "CHARSET UTF-8 ");
}

std::string asciiSubjectSearchCommand(const std::string& text, bool extended, const std::string& uidSet)
{
    refuseControls(text);
    std::string criteria, run;
    const auto flush = [&] {
        if (!run.empty())
            criteria += (criteria.empty() ? "" : " ") + std::string("SUBJECT ") + quoted(run);
        run.clear();
    };
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80)
            flush();
        else
            run += c;
    }
    flush();
    return searchCommand(criteria, extended, uidSet);
}

UidRanges uidRanges(const std::vector<uint32_t>& uids, uint32_t from)
{
    UidRanges out;
    for (std::size_t i = 0; i < uids.size();) {
        std::size_t j = i;
        while (j + 1 < uids.size() && uids[j + 1] == uids[j] + 1)
            ++j;
        out.emplace_back(uids[i], uids[j]);
        i = j + 1;
    }
    out.emplace_back(from, UINT32_MAX);
    return out;
}

std::string uidSetText(const UidRanges& ranges)
{
    std::string out;
    for (const auto& [lo, hi] : ranges) {
        if (!out.empty())
            out += ',';
        out += std::to_string(lo);
        if (hi == UINT32_MAX)
            out += ":*";
        else if (hi != lo)
            out += ":" + std::to_string(hi);
    }
    return out;
}

std::optional<std::string> fetchedLiteral(const std::string& lines)
{
    // "* 3 FETCH (UID 7 BODY[...] {123}" and the 123 bytes after its line end.
    for (std::size_t at = lines.find(" FETCH ("); at != std::string::npos; at = lines.find(" FETCH (", at + 1)) {
        const auto eol = lines.find("\r\n", at);
        if (eol == std::string::npos)
            break;
        const std::string head = lines.substr(at, eol - at);
        const auto open = head.rfind('{');
        if (head.find("BODY[") == std::string::npos || open == std::string::npos || head.back() != '}')
            continue;
        const std::string digits = head.substr(open + 1, head.size() - open - 2);
        if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
            throw MailError(kInvalidMessage, "The server announced a message of no readable size.");
        const std::size_t size = std::stoul(digits);
        if (lines.size() < eol + 2 + size)
            throw MailError(kInvalidMessage, "The message arrived incomplete.");
        return lines.substr(eol + 2, size);
    }
    return std::nullopt;
}

namespace {

constexpr std::size_t kMaxListed = 1000000;  // a server cannot make us hold more

void addUidSet(const std::string& set, std::vector<uint32_t>& uids)
{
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

std::vector<uint32_t> parseSearchResponse(const std::string& response)
{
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

void MailAccountService::signOn()
{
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

void MailAccountService::signOff()
{
    m_sessionId = 0;
    m_searched = {};
    m_imap.reset();
    m_smtp.reset();
    m_subjects.clear();
    m_saved.clear();
}

void MailAccountService::requireSession() const
{
    if (m_sessionId == 0 || !m_imap || !m_smtp)
        throw MailError(kInvalidSession, "Not signed on to mail.");
}

void MailAccountService::sendGame(const std::string& to, const std::string& subject, const std::string& body,
                                  const std::string& filePath)
{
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

uint64_t statusValue(const std::string& answer, const std::string& name)
{
    const auto pos = answer.find(name + " ");
    if (pos == std::string::npos)
        return 0;
    return std::strtoull(answer.c_str() + pos + name.size() + 1, nullptr, 10);
}

}  // namespace

std::string MailAccountService::searchOnce(const std::string& text, const std::string& uidSet)
{
    const auto command = [&](bool extended) {
        return m_utf8Search ? subjectSearchCommand(text, extended, uidSet)
                            : asciiSubjectSearchCommand(text, extended, uidSet);
    };
    if (m_extendedSearch) {
        try {
            return m_imap->perform(CurlSession::Request::run("/INBOX", command(true)));
        } catch (const MailError&) {
            if (!m_imap->lastExchangeRefused())
                throw;
            m_extendedSearch = false;  // a server without ESEARCH; the plain answer will do
        }
    }
    return m_imap->perform(CurlSession::Request::run("/INBOX", command(false)));
}

std::vector<uint32_t> MailAccountService::search(const std::string& text, UidRanges ranges, uint32_t last)
{
    const std::string answer = searchOnce(text, uidSetText(ranges));
    if (!m_imap->lastAnswerCut())
        return parseSearchResponse(answer);
    // libcurl kept only the start of the answer's line: ask for each half of the UIDs on its
    // own until every answer comes whole.
    if (ranges.size() == 1) {
        const uint32_t lo = ranges[0].first;
        const uint32_t hi = std::min(ranges[0].second, std::max(last, lo));
        if (hi <= lo)
            throw MailError(kGeneralFailure, "The IMAP server's answer to the inbox search could not be read whole.");
        const uint32_t mid = lo + (hi - lo) / 2;
        ranges = {{lo, mid}, {mid + 1, hi}};
    }
    const auto half = ranges.begin() + static_cast<std::ptrdiff_t>(ranges.size() / 2);
    std::vector<uint32_t> uids = search(text, UidRanges(ranges.begin(), half), last);
    const std::vector<uint32_t> more = search(text, UidRanges(half, ranges.end()), last);
    uids.insert(uids.end(), more.begin(), more.end());
    std::sort(uids.begin(), uids.end());
    uids.erase(std::unique(uids.begin(), uids.end()), uids.end());
    return uids;
}

std::vector<Reply> MailAccountService::findReplies(const std::string& startTime)
{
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
        m_subjects.clear();  // the UIDs may name other messages now
        m_saved.clear();
    }
    const bool known = uidNext != 0 && uidNext <= UINT32_MAX && validity != 0;
    const uint32_t last = known ? static_cast<uint32_t>(uidNext - 1) : UINT32_MAX;
    const bool incremental =
        known && m_searched.valid && m_searched.text == startTime && m_searched.validity == validity;
    const UidRanges ranges = incremental ? uidRanges(m_searched.matches, m_searched.upTo) : UidRanges{{1, UINT32_MAX}};
    std::vector<uint32_t> uids;
    try {
        uids = search(startTime, ranges, last);
    } catch (const MailError&) {
        if (!m_utf8Search || !m_imap->lastExchangeRefused() || isAscii(startTime))
            throw;
        // A server that takes no UTF-8 in a quoted text: it finds the ASCII parts, and the
        // subjects themselves tell which hold the whole start time.
        m_utf8Search = false;
        uids = search(startTime, ranges, last);
    }
    if (incremental) {
        // "n:*" names the last message even when n is past it: keep only what can be new.
        std::erase_if(uids, [&](uint32_t uid) {
            return uid < m_searched.upTo &&
                   !std::binary_search(m_searched.matches.begin(), m_searched.matches.end(), uid);
        });
    }
    if (known)
        m_searched = {true, startTime, validity, static_cast<uint32_t>(uidNext), uids};
    else
        m_searched = {};
    std::vector<Reply> replies;
    replies.reserve(uids.size());
    for (const uint32_t uid : uids) {
        const auto subject = subjectOf(uid);
        if (!subject)
            continue;  // taken away by another client since the search
        if (!m_utf8Search && subject->find(startTime) == std::string::npos)
            continue;
        replies.push_back({uid, *subject, static_cast<uint32_t>(validity), {}});
    }
    return replies;
}

std::optional<std::string> MailAccountService::peek(uint32_t uid, const std::string& section, std::size_t max)
{
    // BODY.PEEK leaves the message unread, where libcurl's URL reads (BODY[...]) mark it read;
    // the data of a custom FETCH comes only with the answer's lines.
    CurlSession::Request request =
        CurlSession::Request::run("/INBOX", "UID FETCH " + std::to_string(uid) + " (BODY.PEEK[" + section + "])");
    request.keepHeaders = true;
    request.maxBody = max;
    return fetchedLiteral(m_imap->perform(request));
}

std::optional<std::string> MailAccountService::subjectOf(uint32_t uid)
{
    const auto known = m_subjects.find(uid);
    if (known != m_subjects.end())
        return known->second;
    const auto header = peek(uid, "HEADER.FIELDS (SUBJECT)", 64 * 1024);
    if (!header)
        return std::nullopt;
    return m_subjects[uid] = withoutControlCharacters(decodeSubject(*header));
}

std::string MailAccountService::fetchGameFile(const Reply& reply)
{
    requireSession();
    m_saved.erase(reply.id);
    const auto raw = peek(reply.id, "", kMaxMessageSize);
    if (!raw)
        throw MailError(kGeneralFailure, "IMAP server " + parseServerUrl(m_account.imapUrl, "imap").host +
                                             ": the message is no longer in the inbox");
    const ReceivedMail mail = parseMail(*raw);
    const std::string path = m_folder.write("Kestrin-" + std::to_string(reply.id) + ".kgm", gameFileOf(mail));
    m_saved.insert(reply.id);
    return path;
}

void MailAccountService::deleteReply(const Reply& reply)
{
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

int32_t MailAccountService::inboxSize()
{
    if (m_sessionId == 0 || !m_imap)
        throw MailError(kInvalidSession, "Not signed on to mail.");
    const std::string answer = m_imap->perform(CurlSession::Request::run("/", "STATUS INBOX (MESSAGES)"));
    const auto pos = answer.find("MESSAGES ");
    if (pos == std::string::npos)
        throw MailError(kGeneralFailure, "The IMAP server did not tell the size of the inbox.");
    return static_cast<int32_t>(std::strtol(answer.c_str() + pos + 9, nullptr, 10));
}

ServerCheck checkServers(const MailAccount& account)
{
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
