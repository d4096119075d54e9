#pragma once
#include "game/GameFile.h"
#include "mail/MailRunner.h"
#include "mail/MailService.h"
#include "session/FetchedReply.h"
#include "session/Prompt.h"
#include "session/TrayState.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kestrin::settings {
class OptionsModel;
}

namespace kestrin::session {

class GameSession;
class ScanView;

/// Something that announces new mail in the inbox between two ticks (IMAP IDLE), so that the
/// reply is seen at once; the ticks stay the fallback. It runs from the moment a move has been
/// mailed until the reply is in.
class MailAnnouncer {
public:
    virtual ~MailAnnouncer() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
};

/// Waits for the opponent's reply to a mailed move: scans the inbox every 10 seconds, puts the
/// reply's game file in place of the game file and hands the reply to the session, then loads
/// it, on screen or asleep in the tray. While the reply to a challenge is awaited it also looks
/// for the opponent's decline, which ends the wait. It holds New, Load and Exit back from the
/// mailed move to the first tick, offers Sleep while the wait is on screen, and answers the
/// tray icon's click and the "Sleep" label's.
class ReplyScan : public QObject {
    Q_OBJECT
public:
    enum class Phase {
        Off,           ///< not waiting
        FirstTick,     ///< a move has just been mailed; the wait starts at the next tick
        Scanning,      ///< the inbox is scanned at every tick
        ReplyWaiting,  ///< the reply is on file and waits for a click on the tray icon
    };
    static constexpr int kFirstTickMs = 3000;
    static constexpr int kScanTickMs = 10000;

    ReplyScan(ScanView& view, TrayView& tray, GameSession& session, Prompt& prompt, bool trayAvailable);
    ~ReplyScan() override;

    Phase phase() const { return m_phase; }
    /// Whether the next tick is coming: in the first-tick and scanning phases, unless a tick is
    /// under way or the program is ending.
    bool ticking() const { return m_clock.isActive(); }
    /// Whether a tick is running: waiting for the mail, or for the player's answer.
    bool tickUnderWay() const { return m_busy; }
    /// The program ends: no tick comes any more.
    void stopTicking() { m_clock.stop(); }
    /// Whether a game waits for the opponent's reply (the exit step offers to resume it).
    bool waitingForReply() const { return m_phase == Phase::Scanning; }
    /// The window is away: hidden in the tray, or minimised where there is no tray.
    bool asleep() const { return m_asleep; }
    /// The tray sleep flag: the window is hidden in the tray (activation then leaves it
    /// unplaced).
    bool asleepInTray() const { return m_asleepInTray; }
    /// A desktop without a notification area: sleeping minimises, and a reply is loaded at once.
    void setTrayAvailable(bool available) { m_trayAvailable = available; }
    /// The push of new mail; it runs while a reply is awaited, from the mailed move on.
    void setMailAnnouncer(std::unique_ptr<MailAnnouncer> announcer);

    /// A move has been mailed with scanning on: the first tick follows shortly.
    void startAfterMove();
    /// Start-up resumes a game that was waiting when the program last ended.
    void resume(bool asleep);
    /// The player has given up the game the wait is for: it ends, awake, and no mail is taken
    /// for its reply any more.
    void giveUp();

    /// A tick of the clock.
    void tick();
    /// New mail was announced: scans at once if a reply is awaited and nothing else runs (before
    /// the first tick, that tick comes at once too).
    void newMailAnnounced();
    /// The same from any thread (the announcer's own): runs on this object's thread later.
    void announceFromAnyThread();
    /// The tray icon was clicked.
    void trayClicked();
    /// The "Sleep" label was clicked (or its key pressed). A reply that waits in the tray goes
    /// back to the inbox and the scan finds it again.
    void sleepClicked();

signals:
    /// A tick has run to its end (or found one still under way).
    void ticked();

private:
    void firstTick();
    void scanTick();
    /// The tick's end: the tray is brought up to date and what waited for the tick runs.
    void endTick();
    /// Where the tick's chain waits for the mail runner; Idle while it waits for nothing.
    enum class Step { Idle, SigningOn, Searching, Fetching, FindingDeclines };
    enum class Outcome { NotTheReply, Loaded, EndTick, MailboxChanged };
    void listen(mail::MailRunner& runner);
    /// Whether the runner's answer is the one the tick waits for at `step`; the program's end
    /// drops the tick's chain there.
    bool takeAnswer(Step step);
    /// Signs on if need be and lists the mails that name the game.
    void fetch();
    void search();
    /// The fetch failed: a passing refusal waits for the next tick, anything else asks Retry or
    /// Cancel.
    void fetchFailed(int number);
    void repliesFound(const std::vector<mail::Reply>& replies);
    /// Goes on through the mails found, in inbox order, until one is the reply.
    void nextCandidate();
    void candidateFetched(const QString& received);
    /// The tick found no reply: the wait for a challenge's answer asks whether it was declined.
    void noReplyFound();
    /// Whether the awaited board is a challenge (the game's first move, its one stone): only a
    /// challenge can be declined.
    bool awaitsChallengeAnswer() const;
    void declinesFound(const QString& startTime, const std::vector<mail::Reply>& declines);
    /// The opponent declined the game: the wait ends, with the game file and the mails as they
    /// are, and the player is told with the window back.
    void declined();
    void candidateFailed(int number, const QString& reason);
    /// Whether the received game file is the reply, and if so puts it in place and loads it.
    Outcome judge(const mail::Reply& reply, const QString& received);
    void scanEnded(Outcome outcome);
    /// Writes the received file over the game file; what was written, or nothing on failure.
    std::optional<QByteArray> replaceGameFile(const QString& received);
    void replyArrived();
    void showWaitingTray();
    void goToSleep();
    void setPhase(Phase phase);
    /// Whether the push of new mail runs in `phase`.
    bool watches(Phase phase) const;
    void setAsleep(bool asleep);
    void scanFailure(const mail::MailError& error);
    /// A verdict about the mail itself (broken, no game file): it is not fetched again in this
    /// run, and the tick's notice names it.
    void setAside(const mail::Reply& reply, const QString& why);
    /// One notice for every mail the tick set aside.
    void reportSetAside();
    /// The inbox the passed-over UIDs were found in: renumbered, they may name other mails.
    void noteInbox(const std::vector<mail::Reply>& replies);
    /// The board the reply must continue: the game file as the move left it.
    void rememberAwaitedBoard();
    /// Writes that board back over the reply this wait wrote, if the game file still is that.
    void putAwaitedBoardBack();

    ScanView& m_view;
    TrayView& m_tray;
    GameSession& m_session;
    const settings::OptionsModel& m_options;
    Prompt& m_prompt;
    QTimer m_clock;
    bool m_trayAvailable;
    std::unique_ptr<MailAnnouncer> m_announcer;
    Phase m_phase = Phase::Off;
    bool m_asleep = false;
    bool m_asleepInTray = false;
    /// A tick or one of its questions is running: nothing else of the scan starts meanwhile.
    bool m_busy = false;
    Step m_step = Step::Idle;
    /// The runner whose answers the scan hears.
    QPointer<mail::MailRunner> m_listened;
    /// The searches of this tick: a renumbered inbox is searched once more.
    int m_search = 0;
    /// The mails the tick's search found, the one being looked at, and the tray's frame.
    std::vector<mail::Reply> m_candidates;
    std::size_t m_next = 0;
    int m_frame = 0;
    /// The player clicked the tray icon or "Sleep" while the tick waited for the mail: that
    /// runs once the tick is over.
    bool m_trayClickWaits = false;
    bool m_sleepClickWaits = false;
    /// Mails that name the game but can never be a reply (broken, without a game file): left in
    /// the inbox and not fetched again in this run. Only verdicts about the mail itself: one
    /// that depends on the game file would outlive the file it was made against.
    std::set<uint32_t> m_passedOver;
    /// The same by the mails' identities where the server gives them: these outlive a
    /// renumbering of the inbox.
    std::set<std::string> m_setAsideIdentities;
    /// The UIDVALIDITY of the inbox the UIDs above were found in.
    uint32_t m_inboxValidity = 0;
    /// The set-aside mails of the current tick, and why, for its one notice.
    QStringList m_setAside;
    /// The game file as the mailed move left it (or as the resumed wait found it).
    std::optional<game::GameFileContents> m_awaited;
    QByteArray m_awaitedBytes;
    /// The reply this wait wrote over the game file, while it waits to be loaded.
    std::optional<FetchedReply> m_written;
};

}  // namespace kestrin::session
