#pragma once
/// Waits on the inbox with IMAP IDLE (RFC 2177) on a connection of its own, so that the game
/// can scan for a reply as soon as the server announces new mail instead of at its next
/// 10-second tick. The tick stays the fallback and the one that reports failures: the watcher
/// never reports an error, it reconnects quietly and writes only debug lines.

#include "mail/ImapConnection.h"
#include "mail/MailAccount.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace kestrin::mail {

class InboxWatcher {
public:
    struct Options {
        /// IDLE is ended and issued again this often: servers may log out a client that has
        /// idled 30 minutes without a word (RFC 2177).
        std::chrono::milliseconds reissueInterval = std::chrono::minutes(25);
        /// Waits before reconnecting after a failure, doubled each time up to the longest.
        std::chrono::milliseconds firstRetryDelay = std::chrono::seconds(2);
        std::chrono::milliseconds longestRetryDelay = std::chrono::minutes(5);
        /// A connection that idled at least this long was a good one: its loss starts the
        /// delays from the first again. A server that drops IDLE sooner is backed off.
        std::chrono::milliseconds settledIdle = std::chrono::minutes(2);
        /// Receives the watcher's debug lines (never the password); none are written without it.
        std::function<void(const std::string&)> debugLog;
        /// How host names are looked up (tests stall it); empty: the system's.
        Resolver resolve;
    };

    enum class State {
        Stopped,
        Connecting,  ///< connecting, signing on, opening the inbox
        Idling,      ///< the server has accepted IDLE: new mail will be announced
        WaitingToRetry,
        Unsupported,  ///< the server lacks IDLE (or the account cannot be used): nothing runs
    };

    /// `onNewMail` runs on the watcher's own thread, once per batch of announcements; an owner
    /// with an event loop posts it to its own thread (Qt: QMetaObject::invokeMethod with
    /// Qt::QueuedConnection). It must not block for long: it delays the next announcement,
    /// and stop() waits for a call that is under way.
    InboxWatcher(MailAccount account, std::function<void()> onNewMail, Options options);
    InboxWatcher(MailAccount account, std::function<void()> onNewMail);
    ~InboxWatcher();
    InboxWatcher(const InboxWatcher&) = delete;
    InboxWatcher& operator=(const InboxWatcher&) = delete;

    /// Starts watching on a thread of its own; does nothing while already running, nor once
    /// the server has shown it lacks IDLE: that holds for this watcher's account, and a new
    /// account gets a new watcher.
    void start();
    /// Ends watching and returns at once, without waiting for the network: a thread stuck in
    /// a name lookup or a connection is left to end on its own, and never calls `onNewMail`
    /// again. May be called from `onNewMail`.
    void stop();

    /// The inbox as it was just before the move was mailed: when the watch (re)connects and
    /// finds that mail came in since, it announces at once. A zero mark clears it.
    void setBaseline(InboxMark mark);

    State state() const;
    /// False once the server has shown it lacks IDLE: the polling tick is all there is.
    bool supported() const { return state() != State::Unsupported; }
    /// Connections made (each one logs in), for the owner's diagnosis and the tests.
    int connections() const;

private:
    struct Shared;
    struct Run;
    struct Watch;
    std::shared_ptr<Shared> m_shared;
    std::shared_ptr<Run> m_run;
};

}  // namespace kestrin::mail
