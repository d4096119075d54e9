#pragma once
/// Waits on the inbox with IMAP IDLE (RFC 2177) on a connection of its own, so that the game
/// can scan for a reply as soon as the server announces new mail instead of at its next
/// 10-second tick. The tick stays the fallback and the one that reports failures: the watcher
/// never reports an error, it reconnects quietly and writes only debug lines.

#include "mail/MailAccount.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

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
        /// Receives the watcher's debug lines (never the password); none are written without it.
        std::function<void(const std::string&)> debugLog;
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
    /// Qt::QueuedConnection). It must not block for long: it delays the next announcement.
    InboxWatcher(MailAccount account, std::function<void()> onNewMail, Options options);
    InboxWatcher(MailAccount account, std::function<void()> onNewMail);
    ~InboxWatcher();
    InboxWatcher(const InboxWatcher&) = delete;
    InboxWatcher& operator=(const InboxWatcher&) = delete;

    /// Starts watching on a thread of its own; does nothing while already running. After
    /// Unsupported it asks the server again.
    void start();
    /// Ends watching and returns without waiting for the network. Called from `onNewMail`, it
    /// only asks the thread to end (the destructor or the next start() joins it).
    void stop();

    State state() const { return m_state; }
    /// False once the server has shown it lacks IDLE: the polling tick is all there is.
    bool supported() const { return m_state != State::Unsupported; }

private:
    enum class Outcome { Dropped, DroppedAfterIdling, Unsupported, Stopping };
    struct Connection;
    struct MailboxMark {
        bool known = false;
        std::string uidValidity;
        unsigned long uidNext = 0;  ///< 0: the server did not say
        unsigned long exists = 0;
        unsigned long announced = 0;  ///< new messages announced since the inbox was opened
    };

    void join();
    void run();
    Outcome watchOnce();
    void debug(const std::string& line) const;
    /// Sleeps until the delay is over or stop() is called; false when stopping.
    bool pause(std::chrono::milliseconds delay);

    MailAccount m_account;
    std::function<void()> m_onNewMail;
    Options m_options;
    std::atomic<State> m_state{State::Stopped};
    std::atomic<bool> m_stopping{false};
    int m_wakeFd = -1;  ///< eventfd written by stop() to end any wait at once
    std::mutex m_socketMutex;
    int m_socket = -1;  ///< the connection's socket, cut by stop() while libcurl still holds it
    MailboxMark m_mark;
    std::thread m_thread;
};

}  // namespace kestrin::mail
