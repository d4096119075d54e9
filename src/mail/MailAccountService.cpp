#include "mail/MailAccountService.h"

#include "mail/CurlSession.h"
#include "mail/ImapConnection.h"
#include "mail/MailMessage.h"

#include "game/Challenge.h"
#include "game/GameFile.h"

#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

namespace kestrin::mail {

static_assert(kMaxGameFileSize == std::size_t(game::kMaxFileBytes) &&
                  kMinGameFileSize == std::size_t(game::kMinFileBytes),
              "the mail takes every game file the game can write, and nothing larger");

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

}  // namespace

namespace {

void refuseControls(const std::string& text)
{
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f)
            throw MailError(kGeneralFailure, "The inbox cannot be searched for a text with control characters.");
}

}  // namespace

std::vector<std::string> asciiParts(const std::string& text)
{
    std::vector<std::string> parts;
    std::string run;
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            if (!run.empty())
                parts.push_back(std::move(run));
            run.clear();
        } else {
            run += c;
        }
    }
    if (!run.empty())
        parts.push_back(std::move(run));
    return parts;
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

MailAccountService::MailAccountService(MailAccount account, ImapConnection::Options imapOptions)
    : m_account(std::move(account)), m_imapOptions(std::move(imapOptions))
{}

MailAccountService::~MailAccountService() = default;

void MailAccountService::signOn()
{
    if (m_sessionId != 0)
        return;
    if (m_source)
        m_account = m_source(false);
    try {
        signOnWith(m_account);
    } catch (const MailError& e) {
        // Tokens expire: a refused one is asked for afresh, once.
        if (!m_source || e.number() != kLoginFailed || m_account.accessToken.empty())
            throw;
        m_account = m_source(true);
        signOnWith(m_account);
    }
}

void MailAccountService::signOnWith(const MailAccount& account)
{
    if (!mailboxAddress(account.address))
        throw MailError(kBadAccount, "Your own mail address is missing or not a valid address.");
    auto imap = std::make_unique<ImapConnection>(account, m_imapOptions);
    imap->open();
    imap->select("INBOX");
    auto smtp = std::make_unique<CurlSession>(account, account.smtpUrl, "smtp");
    smtp->perform(CurlSession::Request::run("", "NOOP"));
    m_imap = std::move(imap);
    m_smtp = std::move(smtp);
    m_sessionId = newSessionId();
}

bool MailAccountService::renewable(const MailError& e) const
{
    return m_source && e.number() == kLoginFailed && !m_account.accessToken.empty();
}

void MailAccountService::renewAccount()
{
    // A token that served the sign-on may expire within the session: the connection that met
    // the refusal is made afresh with a new one, once.
    m_account = m_source(true);
    m_imap = std::make_unique<ImapConnection>(m_account, m_imapOptions);
    m_smtp = std::make_unique<CurlSession>(m_account, m_account.smtpUrl, "smtp");
}

void MailAccountService::reopenInbox()
{
    try {
        m_imap->open();
    } catch (const MailError& e) {
        if (!renewable(e))
            throw;
        renewAccount();
        m_imap->open();
    }
    m_imap->select("INBOX");
}

void MailAccountService::signOff()
{
    m_sessionId = 0;
    m_searched = {};
    m_imap.reset();
    m_smtp.reset();
    m_subjects.clear();
    m_unreadable.clear();
    m_saved.clear();
    m_challenges.clear();
    m_knownValidity = 0;
}

void MailAccountService::requireSession() const
{
    if (m_sessionId == 0 || !m_imap || !m_smtp)
        throw MailError(kInvalidSession, "Not signed on to mail.");
}

void MailAccountService::notice(const std::string& line) const
{
    if (m_noticeLog)
        m_noticeLog(line);
}

template <typename Operation>
auto MailAccountService::withInbox(Operation&& operation)
{
    // A connection kept from an earlier call may have died unnoticed (a server's idle
    // timeout, a NAT that forgot it): that one is opened afresh once and the operation run
    // again. A connection made for this very call that fails is not tried again: its fault
    // is reported as it is, within the one timeout.
    const bool kept = m_imap->isOpen();
    try {
        if (!kept)
            reopenInbox();
        return operation();
    } catch (const MailError& e) {
        // Fresh, or the server only refused (the connection is as good as it was), or its
        // answers made no sense (asking again would not mend them).
        if (!kept || m_imap->isOpen() || e.number() != kGeneralFailure)
            throw;
    }
    reopenInbox();
    return operation();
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
    // What the inbox holds before the move goes out: anything past it may be the reply.
    InboxMark before;
    try {
        const auto box = withInbox([&] { return inboxNow(); });
        before = {box.uidValidity, box.uidNext};
    } catch (const MailError&) {
        // The move goes out all the same; the watch then has no mark to compare with.
    }
    {
        std::lock_guard lock(m_markMutex);
        m_beforeSend = before;
    }
    try {
        m_smtp->perform(CurlSession::Request::mail(*from, *recipient, message));
    } catch (const MailError& e) {
        // Refused at the login: nothing was sent, so it goes once more with a fresh token.
        if (!renewable(e))
            throw;
        renewAccount();
        m_smtp->perform(CurlSession::Request::mail(*from, *recipient, message));
    }
}

ImapConnection::Mailbox MailAccountService::inboxNow()
{
    // Mail taken away or added elsewhere since the last look is seen only after a sync.
    m_imap->noop();
    ImapConnection::Mailbox box = m_imap->selected();
    try {
        const auto status = m_imap->status("INBOX");
        box.uidNext = status.uidNext;
        if (status.uidValidity && box.uidValidity && status.uidValidity != box.uidValidity)
            box.uidValidity = status.uidValidity;  // renumbered under this connection's feet
        else if (!box.uidValidity)
            box.uidValidity = status.uidValidity;
    } catch (const MailError&) {
        if (!m_imap->lastRefused())
            throw;
        box.uidNext = 0;  // the server would not say: every search covers the whole inbox
    }
    return box;
}

std::vector<uint32_t> MailAccountService::search(const std::string& text, const UidRanges& ranges)
{
    const auto subjects = [&]() -> std::vector<std::string> {
        if (text.empty())
            return {};
        return m_utf8Search ? std::vector<std::string>{text} : asciiParts(text);
    };
    const std::string charset = m_utf8Search && !isAscii(text) ? "UTF-8" : "";
    try {
        return m_imap->uidSearch(ranges, subjects(), charset);
    } catch (const MailError&) {
        if (!m_utf8Search || !m_imap->lastRefused() || isAscii(text))
            throw;
    }
    // A server that takes no UTF-8 in a search: it finds the ASCII parts, and the subjects
    // themselves tell which hold the whole start time.
    m_utf8Search = false;
    return m_imap->uidSearch(ranges, subjects(), "");
}

std::vector<Reply> MailAccountService::findReplies(const std::string& startTime)
{
    requireSession();
    refuseControls(startTime);
    return withInbox([&] {
        // Mail never changes its subject and new mail always gets a higher UID, so after one
        // full search only the matches found before and the mail that came since need a
        // look: a scan then costs the same in a full inbox as in an empty one.
        const ImapConnection::Mailbox box = inboxNow();
        const uint32_t validity = box.uidValidity;
        if (validity == 0 || validity != m_searched.validity) {
            m_subjects.clear();  // the UIDs may name other messages now
            m_unreadable.clear();
            m_saved.clear();
        }
        const bool known = box.uidNext != 0 && validity != 0;
        const bool incremental =
            known && m_searched.valid && m_searched.text == startTime && m_searched.validity == validity;
        const UidRanges ranges =
            incremental ? uidRanges(m_searched.matches, m_searched.upTo) : UidRanges{{1, UINT32_MAX}};
        std::vector<uint32_t> uids = search(startTime, ranges);
        if (incremental) {
            // "n:*" names the last message even when n is past it: keep only what can be new.
            std::erase_if(uids, [&](uint32_t uid) {
                return uid < m_searched.upTo &&
                       !std::binary_search(m_searched.matches.begin(), m_searched.matches.end(), uid);
            });
        }
        if (known)
            m_searched = {true, startTime, validity, box.uidNext, uids};
        else
            m_searched = {};
        std::vector<Reply> replies;
        replies.reserve(uids.size());
        for (const uint32_t uid : uids) {
            const auto subject = subjectOf(uid);
            if (!subject)
                continue;  // taken away by another client since the search, or unreadable
            if (!m_utf8Search && subject->find(startTime) == std::string::npos)
                continue;
            replies.push_back({uid, *subject, validity, {}});
        }
        return replies;
    });
}

std::optional<std::string> MailAccountService::subjectOf(uint32_t uid)
{
    if (const auto known = m_subjects.find(uid); known != m_subjects.end())
        return known->second;
    if (m_unreadable.count(uid))
        return std::nullopt;
    const auto header = m_imap->peek(uid, "SUBJECT", kMaxSubjectHeader);
    if (!header)
        return std::nullopt;
    std::string why;
    if (!header->complete) {
        why = "its subject is longer than any reply's can be";
    } else {
        try {
            return m_subjects[uid] = withoutControlCharacters(decodeSubject(header->data));
        } catch (const MailError& e) {
            why = std::string("its subject cannot be read (") + e.what() + ")";
        }
    }
    // That one mail is no reply; the search goes on, and says so once.
    m_unreadable.insert(uid);
    notice("message " + std::to_string(uid) + " is not a reply: " + why);
    return std::nullopt;
}

void MailAccountService::forgetMessagesUnless(uint32_t uidValidity)
{
    if (uidValidity != 0 && uidValidity == m_knownValidity)
        return;
    // The UIDs may name other messages now.
    m_subjects.clear();
    m_unreadable.clear();
    m_challenges.clear();
    m_knownValidity = uidValidity;
}

std::optional<FoundChallenge> MailAccountService::challengeIn(uint32_t uid, const std::string& subject,
                                                              uint32_t uidValidity)
{
    if (const auto known = m_challenges.find(uid); known != m_challenges.end())
        return known->second;
    const auto subjectTime = game::challengeSubjectStartTime(QString::fromStdString(subject));
    if (!subjectTime) {
        m_challenges[uid] = std::nullopt;  // the words of a challenge, but not its subject
        return std::nullopt;
    }
    const auto raw = m_imap->peek(uid, "", kMaxMessageSize);
    if (!raw)
        return std::nullopt;  // taken away since the search
    std::string why;
    std::optional<FoundChallenge> found;
    if (!raw->complete) {
        why = "it is larger than any challenge can be";
    } else {
        try {
            const ReceivedMail mail = parseMail(raw->data);
            const std::string& sender = senderOf(mail);
            const auto challenge =
                mail.gameFile ? game::challengeIn(std::span(reinterpret_cast<const unsigned char*>(mail.gameFile->data()),
                                                            mail.gameFile->size()))
                              : std::nullopt;
            if (!mail.gameFile)
                why = "it carries no game file";
            else if (mail.attachments != 1)
                why = "it carries more than the game file";
            else if (!challenge)
                why = "its game file is not the first move of a game by mail";
            else if (challenge->startTime != *subjectTime)
                why = "its subject names another game than its game file";
            else if (sender.empty())
                why = "it names no address to answer";
            else
                found = FoundChallenge{{uid, subject, uidValidity, {}},
                                       sender,
                                       challenge->startTime.toStdString(),
                                       challenge->challengerName.toStdString(),
                                       mail.noteText};
        } catch (const MailError& e) {
            why = std::string("it cannot be read (") + e.what() + ")";
        }
    }
    if (!found)
        notice("message " + std::to_string(uid) + " is not a challenge: " + why);
    return m_challenges[uid] = found;
}

std::vector<FoundChallenge> MailAccountService::findChallenges()
{
    requireSession();
    return withInbox([&] {
        const ImapConnection::Mailbox box = inboxNow();
        forgetMessagesUnless(box.uidValidity);
        std::vector<uint32_t> uids =
            search(game::challengeSubjectOpening().toStdString(), UidRanges{{1, UINT32_MAX}});
        std::reverse(uids.begin(), uids.end());  // UIDs grow with each new mail
        std::vector<FoundChallenge> challenges;
        for (const uint32_t uid : uids) {
            const auto subject = subjectOf(uid);
            if (!subject)
                continue;
            if (auto challenge = challengeIn(uid, *subject, box.uidValidity))
                challenges.push_back(std::move(*challenge));
        }
        return challenges;
    });
}

std::vector<Reply> MailAccountService::findDeclines(const std::string& startTime)
{
    requireSession();
    refuseControls(startTime);
    const QString time = QString::fromStdString(startTime);
    return withInbox([&] {
        const ImapConnection::Mailbox box = inboxNow();
        forgetMessagesUnless(box.uidValidity);
        std::vector<uint32_t> uids = search(startTime, UidRanges{{1, UINT32_MAX}});
        std::reverse(uids.begin(), uids.end());
        std::vector<Reply> declines;
        for (const uint32_t uid : uids) {
            const auto subject = subjectOf(uid);
            if (subject && game::isDeclineFor(QString::fromStdString(*subject), time))
                declines.push_back({uid, *subject, box.uidValidity, {}});
        }
        return declines;
    });
}

void MailAccountService::requireSameInbox(const Reply& reply)
{
    // A UID names the same message only while the inbox keeps its UIDVALIDITY; after a
    // renumbering it may name any other mail, which must never be read as the reply, let
    // alone deleted.
    const ImapConnection::Mailbox box = inboxNow();
    if (box.uidValidity != reply.uidValidity) {
        m_saved.clear();
        m_subjects.clear();
        m_searched = {};
        throw MailError(kMailboxChanged, "IMAP server " + parseServerUrl(m_account.imapUrl, "imap").host +
                                             ": the inbox was renumbered since the reply was found; nothing was "
                                             "read or deleted");
    }
}

std::string MailAccountService::fetchGameFile(const Reply& reply)
{
    requireSession();
    m_saved.erase(reply.id);
    const auto raw = withInbox([&] {
        requireSameInbox(reply);
        return m_imap->peek(reply.id, "", kMaxMessageSize);
    });
    const std::string host = parseServerUrl(m_account.imapUrl, "imap").host;
    if (!raw)
        throw MailError(kGeneralFailure, "IMAP server " + host + ": the message is no longer in the inbox");
    if (!raw->complete)
        throw MailError(kAttachmentTooLarge, "IMAP server " + host +
                                                 ": the message is larger than any game mail can be (over " +
                                                 std::to_string(kMaxMessageSize) + " bytes); it was not read");
    const ReceivedMail mail = parseMail(raw->data);
    const std::string path = m_folder.write("Kestrin-" + std::to_string(reply.id) + ".kgm", gameFileOf(mail));
    m_saved.insert(reply.id);
    return path;
}

void MailAccountService::deleteReply(const Reply& reply)
{
    requireSession();
    if (!m_saved.count(reply.id))
        throw MailError(kNotSaved, "The message was not deleted: its game file has not been saved yet.");
    withInbox([&] {
        requireSameInbox(reply);
        m_imap->flagDeleted(reply.id);
        // A plain EXPUNGE also removes every message that another client flagged for
        // deletion: it is used only on a server that has nothing else, never as a way round a
        // failure.
        m_imap->expunge(m_imap->hasCapability("UIDPLUS") ? std::optional<uint32_t>(reply.id) : std::nullopt);
        return 0;
    });
    m_saved.erase(reply.id);
    m_subjects.erase(reply.id);
    std::erase(m_searched.matches, reply.id);
}

InboxMark MailAccountService::inboxBeforeLastSend() const
{
    std::lock_guard lock(m_markMutex);
    return m_beforeSend;
}

int32_t MailAccountService::inboxSize()
{
    if (m_sessionId == 0 || !m_imap)
        throw MailError(kInvalidSession, "Not signed on to mail.");
    return withInbox([&] { return static_cast<int32_t>(m_imap->status("INBOX").messages); });
}

ServerCheck checkServers(const MailAccount& account)
{
    ServerCheck check;
    try {
        ImapConnection imap(account);
        imap.open();
        check.inboxSize = static_cast<int32_t>(imap.status("INBOX").messages);
        check.imapOk = true;
    } catch (const MailError& e) {
        check.imap = e.description();
        check.imapError = e.number();
    }
    try {
        if (!mailboxAddress(account.address))
            throw MailError(kBadAccount, "Your own mail address is missing or not a valid address.");
        CurlSession smtp(account, account.smtpUrl, "smtp");
        smtp.perform(CurlSession::Request::run("", "NOOP"));
        check.smtpOk = true;
    } catch (const MailError& e) {
        check.smtp = e.description();
        check.smtpError = e.number();
    }
    return check;
}

}  // namespace kestrin::mail
