#pragma once
// An inbox held in memory that lists, fetches and deletes replies like the real mail service,
// and fails on demand: for the faults a real server cannot be made to produce on cue.

#include "game/Challenge.h"
#include "game/GameFile.h"
#include "mail/MailService.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kestrin::window::testing {

/// A mail of the inbox: its subject, and the game file attached (none: no attachment).
struct InboxMail {
    uint32_t id;
    std::string subject;
    std::optional<game::GameFileContents> file;
    QByteArray raw;  ///< the attachment's bytes as they are, when not empty
};

/// An inbox in memory that lists, fetches and deletes like the real service, and fails on demand.
class FakeInbox final : public mail::MailService {
public:
    explicit FakeInbox(QString folder) : m_folder(std::move(folder)) {}

    std::vector<InboxMail> inbox;
    int signOnFailures = 0;   ///< sign-ons that fail before one succeeds
    int findFailures = 0;     ///< fetches of the inbox that fail before one succeeds
    int declineFailures = 0;  ///< searches for declines that fail before one succeeds
    bool busy = false;        ///< another operation holds the service (a move being mailed)
    uint32_t uidValidity = 1;
    /// The identities a server with OBJECTID gives, by the mails' UIDs; none: no identity.
    std::map<uint32_t, std::string> identities;
    /// Runs as a mail's file is asked for, before anything is checked: a renumbering then.
    std::function<void()> beforeFetch;
    int finds = 0, declineFinds = 0;
    std::vector<uint32_t> fetched, deleted;
    int32_t session = 0;

    /// The inbox recreated: a new UIDVALIDITY, and every mail under another UID: each takes
    /// the UID of the mail before it, the first the last one's.
    void renumber()
    {
        ++uidValidity;
        const std::vector<uint32_t> old = ids();
        std::map<uint32_t, std::string> renamed;
        for (std::size_t i = 0; i < inbox.size(); ++i) {
            inbox[i].id = old[(i + old.size() - 1) % old.size()];
            if (const auto it = identities.find(old[i]); it != identities.end())
                renamed[inbox[i].id] = it->second;
        }
        identities = renamed;
    }

    std::vector<uint32_t> ids() const
    {
        std::vector<uint32_t> out;
        for (const InboxMail& m : inbox)
            out.push_back(m.id);
        return out;
    }

    int32_t sessionId() const override { return session; }
    void signOn() override
    {
        refuseWhileBusy();
        if (signOnFailures > 0) {
            --signOnFailures;
            throw mail::MailError(mail::kLoginFailed, "password refused");
        }
        session = 9;
    }
    void signOff() override { session = 0; }
    void sendGame(const std::string&, const std::string&, const std::string&, const std::string&) override {}
    std::vector<mail::Reply> findReplies(const std::string& startTime) override
    {
        refuseWhileBusy();
        ++finds;
        if (findFailures > 0) {
            --findFailures;
            throw mail::MailError(mail::kGeneralFailure, "timed out");
        }
        std::vector<mail::Reply> out;
        for (const InboxMail& m : inbox)
            if (m.subject.find(startTime) != std::string::npos)
                out.push_back({m.id, m.subject, uidValidity, identities.count(m.id) ? identities.at(m.id) : ""});
        return out;
    }
    /// The declines of the game, newest (last in the inbox) first.
    std::vector<mail::Reply> findDeclines(const std::string& startTime) override
    {
        refuseWhileBusy();
        ++declineFinds;
        if (declineFailures > 0) {
            --declineFailures;
            throw mail::MailError(mail::kGeneralFailure, "timed out");
        }
        std::vector<mail::Reply> out;
        for (auto m = inbox.rbegin(); m != inbox.rend(); ++m)
            if (game::isDeclineFor(QString::fromStdString(m->subject), QString::fromStdString(startTime)))
                out.push_back({m->id, m->subject, uidValidity, {}});
        return out;
    }
    std::string fetchGameFile(const mail::Reply& reply) override
    {
        if (beforeFetch)
            beforeFetch();
        refuseWhileBusy();
        if (reply.uidValidity != uidValidity)
            throw mail::MailError(mail::kMailboxChanged, "The inbox was renumbered.");
        fetched.push_back(reply.id);
        const auto m = std::find_if(inbox.begin(), inbox.end(), [&](const InboxMail& x) { return x.id == reply.id; });
        if (m == inbox.end())
            throw mail::MailError(mail::kInvalidMessage, "gone");
        if (!m->file && m->raw.isEmpty())
            throw mail::MailError(mail::kAttachmentNotFound, "The message has no game file attached.");
        const QString path = m_folder + QStringLiteral("/fetched-%1.kgm").arg(reply.id);
        QByteArray bytes = m->raw;
        if (bytes.isEmpty()) {
            // As the opponent's file holds it: the start time stays from the game's first file.
            const auto encoded = game::encodeGameFile({}, *m->file, true);
            bytes = QByteArray(reinterpret_cast<const char*>(encoded.data()), static_cast<qsizetype>(encoded.size()));
        }
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path.toStdString();
    }
    void deleteReply(const mail::Reply& reply) override
    {
        refuseWhileBusy();
        if (reply.uidValidity != uidValidity)
            throw mail::MailError(mail::kMailboxChanged, "The inbox was renumbered.");
        deleted.push_back(reply.id);
        std::erase_if(inbox, [&](const InboxMail& m) { return m.id == reply.id; });
    }

private:
    void refuseWhileBusy() const
    {
        if (busy)
            throw mail::MailError(mail::kServiceBusy, "The mail service is still busy with the previous operation.");
    }

    QString m_folder;
};

}  // namespace kestrin::window::testing
