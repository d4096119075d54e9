#pragma once
/// The mail service as the UI thread uses it: each request goes to one worker thread, where
/// the requests run one after another in the order they were made, and its outcome comes back
/// as a signal on the runner's own thread, never from within the request. The UI thread never
/// waits for a server, so nothing of the game needs an event loop of its own.

#include "mail/MailService.h"

#include <QObject>
#include <QString>
#include <QThread>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kestrin::mail {

class MailRunner : public QObject {
    Q_OBJECT
public:
    /// Which request a failure answers.
    enum class Operation {
        SignOn,
        SendGame,
        FindReplies,
        FetchGameFile,
        DeleteReply,
        SignOff,
        FindChallenges,
        FindDeclines,
    };
    Q_ENUM(Operation)

    /// Runs `service`'s calls on a worker thread of its own. `service` outlives the runner and
    /// is called from nowhere else meanwhile (but for its sign-on's preparation).
    explicit MailRunner(MailService& service, QObject* parent = nullptr);
    /// Waits for the call under way; the requests queued behind it are dropped unanswered.
    ~MailRunner() override;

    /// The sign-on identifier as the last answered request left it: 0 while signed off.
    int32_t sessionId() const { return m_sessionId; }
    /// Whether a request is still unanswered.
    bool busy() const { return m_pending > 0; }

    /// What may ask the player (the password) runs here and now, before the network part is
    /// queued; signed on already, nothing is asked. Answers signedOn or failed.
    void signOn();
    /// Mails the game file at `filePath` to `to`. Answers sent or failed. Returns the send's
    /// number, counted from 1: while its answer is heard, sendsAnswered() is that number, so
    /// that one of several senders knows its own answer.
    quint64 sendGame(const QString& to, const QString& subject, const QString& body, const QString& filePath);
    /// The number of the send whose answer came last; 0 before the first.
    quint64 sendsAnswered() const { return m_sendsAnswered; }
    /// Answers repliesFound or failed.
    void findReplies(const QString& startTime);
    /// Answers fetched or failed.
    void fetchGameFile(const kestrin::mail::Reply& reply);
    /// Answers deleted or failed.
    void deleteReply(const kestrin::mail::Reply& reply);
    /// Answers signedOff or failed.
    void signOff();
    /// Answers challengesFound or failed.
    void findChallenges();
    /// Answers declinesFound or failed.
    void findDeclines(const QString& startTime);

signals:
    void signedOn();
    void sent();
    /// The inbox messages whose subject holds the start time, in inbox order.
    void repliesFound(const std::vector<kestrin::mail::Reply>& replies);
    /// The reply's game file is at `path`, in a folder only this user can enter.
    void fetched(const kestrin::mail::Reply& reply, const QString& path);
    void deleted(const kestrin::mail::Reply& reply);
    void signedOff();
    /// The challenges to new games in the inbox, newest first.
    void challengesFound(const std::vector<kestrin::mail::FoundChallenge>& challenges);
    /// The mails that decline the game asked about, newest first.
    void declinesFound(const QString& startTime, const std::vector<kestrin::mail::Reply>& declines);
    /// `number` is the MailError number (kGeneralFailure for any other fault), `reason` the
    /// server's or our words.
    void failed(kestrin::mail::MailRunner::Operation operation, int number, const QString& reason);

private:
    /// Runs `work` on the worker after everything queued before it; `done` then runs here,
    /// unless `work` failed.
    void queue(Operation operation, std::function<void()> work, std::function<void()> done);
    void answer(Operation operation, int32_t sessionId, int number, const QString& reason,
                const std::function<void()>& done);

    MailService& m_service;
    QThread m_worker;
    std::unique_ptr<QObject> m_workerContext;  ///< lives on the worker: requests are queued to it
    int32_t m_sessionId = 0;
    int m_pending = 0;
    quint64 m_sendsAsked = 0;
    quint64 m_sendsAnswered = 0;
};

}  // namespace kestrin::mail
