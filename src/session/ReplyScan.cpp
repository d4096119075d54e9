#include "session/ReplyScan.h"

#include "game/Challenge.h"
#include "game/GameFile.h"
#include "game/ReplyRule.h"
#include "session/GameSession.h"
#include "session/ScanView.h"

#include <settings/SettingsStore.h>

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <utility>

namespace kestrin::session {
namespace {

/// Holds the scan's busy mark for the length of a tick or a question.
class BusyMark {
public:
    explicit BusyMark(bool& busy) : m_busy(busy) { m_busy = true; }
    ~BusyMark() { m_busy = false; }
    BusyMark(const BusyMark&) = delete;
    BusyMark& operator=(const BusyMark&) = delete;

private:
    bool& m_busy;
};

/// Failures that belong to one mail, not to the service: trying it again gives the same.
bool mailIsBroken(int32_t number)
{
    return number == mail::kAttachmentNotFound || number == mail::kAttachmentTooLarge ||
           number == mail::kInvalidMessage;
}

QString errorText(const mail::MailError& error)
{
    return QStringLiteral(" ") + QString::fromStdString(error.description()) + QString::number(error.number());
}

}  // namespace

ReplyScan::ReplyScan(ScanView& view, TrayView& tray, GameSession& session, Prompt& prompt, bool trayAvailable)
    : m_view(view), m_tray(tray), m_session(session), m_options(session.options()), m_prompt(prompt),
      m_trayAvailable(trayAvailable)
{
    m_clock.setObjectName(QStringLiteral("Tim_Slp"));
    connect(&m_clock, &QTimer::timeout, this, &ReplyScan::tick);
}

ReplyScan::~ReplyScan()
{
    // Its thread ends here, before anything it calls back into is gone.
    m_announcer.reset();
}

void ReplyScan::setMailAnnouncer(std::unique_ptr<MailAnnouncer> announcer)
{
    if (m_announcer)
        m_announcer->stop();
    m_announcer = std::move(announcer);
    if (m_announcer && watches(m_phase))
        m_announcer->start();
}

bool ReplyScan::watches(Phase phase) const
{
    // From the mailed move until the reply is in; a move that ended the game awaits nothing.
    if (phase == Phase::FirstTick)
        return !m_view.gameOver() && m_view.stoneCount() < game::kCellCount;
    return phase == Phase::Scanning;
}

void ReplyScan::setPhase(Phase phase)
{
    const bool watched = watches(m_phase);
    m_phase = phase;
    if (phase == Phase::FirstTick)
        m_clock.start(kFirstTickMs);
    else if (phase == Phase::Scanning)
        m_clock.start(kScanTickMs);
    else
        m_clock.stop();
    m_view.setAwaitingReply(phase == Phase::Scanning);
    if (m_announcer && watched != watches(phase)) {
        if (watches(phase))
            m_announcer->start();
        else
            m_announcer->stop();
    }
}

void ReplyScan::setAsleep(bool asleep)
{
    m_asleep = asleep;
    // Without a tray the window is only minimised: activation places it as if awake.
    m_asleepInTray = asleep && m_trayAvailable;
}

void ReplyScan::startAfterMove()
{
    // A new wait: the mails passed over belonged to the board before this move. The push
    // starts now, so that a reply that comes before the first tick is seen at once.
    m_passedOver.clear();
    m_setAsideIdentities.clear();
    // Until the first tick sets the wait up, a load, a new game or the exit would lose it.
    m_session.setAllowed({Command::Load, Command::NewGame, Command::Exit}, false);
    rememberAwaitedBoard();
    setPhase(Phase::FirstTick);
}

void ReplyScan::resume(bool asleep)
{
    setAsleep(asleep);
    rememberAwaitedBoard();
    setPhase(Phase::Scanning);
}

void ReplyScan::giveUp()
{
    if (m_phase == Phase::Off)
        return;
    // Before the first tick the commands it holds back come free here instead.
    if (m_phase == Phase::FirstTick)
        m_session.setAllowed({Command::Load, Command::NewGame, Command::Exit}, true);
    m_awaited.reset();
    m_written.reset();
    setPhase(Phase::Off);
    if (m_asleep) {
        setAsleep(false);
        m_view.showWindow();
    }
    m_tray.show(TrayState::Plain);
    m_session.setAllowed({Command::Sleep}, false);
}

void ReplyScan::rememberAwaitedBoard()
{
    const QString path = m_view.savePath();
    m_awaited = game::loadGameFile(path);
    QFile file(path);
    m_awaitedBytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    m_written.reset();
}

void ReplyScan::putAwaitedBoardBack()
{
    // Only over the very file written from the reply: anything else the player put there since.
    const std::optional<FetchedReply> written = std::exchange(m_written, std::nullopt);
    if (!written || !m_awaited || m_awaitedBytes.isEmpty())
        return;
    QFile file(written->path);
    if (!file.open(QIODevice::ReadOnly) || !written->wroteFileAt(m_view.savePath(), file.readAll()))
        return;
    file.close();
    QSaveFile target(written->path);
    if (target.open(QIODevice::WriteOnly) && target.write(m_awaitedBytes) == m_awaitedBytes.size())
        target.commit();
}

void ReplyScan::tick()
{
    // A question of an earlier tick is still open, or its mail is still under way: that tick
    // decides what comes next. Once the program ends nothing starts any more.
    if (m_busy || m_session.ending()) {
        emit ticked();
        return;
    }
    // Busy until the tick's chain of mail requests has ended.
    m_busy = true;
    if (m_phase == Phase::FirstTick) {
        firstTick();
        endTick();
    } else if (m_phase == Phase::Scanning) {
        scanTick();
    } else {
        m_clock.stop();
        endTick();
    }
}

void ReplyScan::endTick()
{
    m_step = Step::Idle;
    m_tray.refresh();
    m_busy = false;
    emit ticked();
    // What the player asked for while the tick waited for the mail, in the order the clicks
    // would have come after it.
    if (std::exchange(m_sleepClickWaits, false))
        sleepClicked();
    if (std::exchange(m_trayClickWaits, false))
        trayClicked();
}

void ReplyScan::newMailAnnounced()
{
    // Mail before the first tick: that tick comes now, and the scan right after it.
    if (m_phase == Phase::FirstTick)
        tick();
    if (m_phase == Phase::Scanning)
        tick();
}

void ReplyScan::announceFromAnyThread()
{
    QMetaObject::invokeMethod(this, &ReplyScan::newMailAnnounced, Qt::QueuedConnection);
}

void ReplyScan::goToSleep()
{
    setAsleep(true);
    m_view.hideHelp();
    if (m_trayAvailable)
        m_view.hideWindow();
    else
        m_view.minimiseWindow();
}

void ReplyScan::showWaitingTray() { m_tray.show(m_asleep ? TrayState::Sleeping : TrayState::Waiting); }

void ReplyScan::firstTick()
{
    m_view.closeOptionsPane();
    m_view.hideHelp();
    // Off until the wait is set up; the push keeps running into the wait.
    m_clock.stop();
    if (!m_view.gameOver() && m_view.stoneCount() < game::kCellCount) {
        if (m_options.sleep()) {
            m_tray.show(TrayState::Sleeping);
            goToSleep();
        } else {
            m_tray.show(TrayState::Waiting);
            m_session.setAllowed({Command::Sleep}, true);
        }
        m_view.keepWindowPlaced();
        setPhase(Phase::Scanning);
    } else {
        setPhase(Phase::Off);
        if (!m_view.gameOver())
            m_session.announceTie();
    }
    m_session.setAllowed({Command::Load, Command::NewGame, Command::Exit}, true);
}

void ReplyScan::listen(mail::MailRunner& runner)
{
    if (m_listened == &runner)
        return;
    if (m_listened)
        disconnect(m_listened, nullptr, this, nullptr);
    m_listened = &runner;
    using mail::MailRunner;
    // A runner that goes leaves its requests unanswered: the tick that waited is over.
    connect(&runner, &QObject::destroyed, this, [this] {
        if (m_step != Step::Idle)
            endTick();
    });
    connect(&runner, &MailRunner::signedOn, this, [this] {
        if (takeAnswer(Step::SigningOn))
            search();
    });
    connect(&runner, &MailRunner::repliesFound, this, [this](const std::vector<mail::Reply>& replies) {
        if (takeAnswer(Step::Searching))
            repliesFound(replies);
    });
    connect(&runner, &MailRunner::fetched, this, [this](const mail::Reply&, const QString& path) {
        if (takeAnswer(Step::Fetching))
            candidateFetched(path);
    });
    connect(&runner, &MailRunner::declinesFound, this,
            [this](const QString& startTime, const std::vector<mail::Reply>& declines) {
                if (takeAnswer(Step::FindingDeclines))
                    declinesFound(startTime, declines);
            });
    connect(&runner, &MailRunner::failed, this,
            [this](MailRunner::Operation operation, int number, const QString& reason) {
                if (operation == MailRunner::Operation::SignOn && takeAnswer(Step::SigningOn))
                    fetchFailed(number);
                else if (operation == MailRunner::Operation::FindReplies && takeAnswer(Step::Searching))
                    fetchFailed(number);
                else if (operation == MailRunner::Operation::FetchGameFile && takeAnswer(Step::Fetching))
                    candidateFailed(number, reason);
                else if (operation == MailRunner::Operation::FindDeclines && takeAnswer(Step::FindingDeclines))
                    scanEnded(Outcome::NotTheReply);  // nothing learnt: the next tick asks again
            });
}

bool ReplyScan::takeAnswer(Step step)
{
    if (m_step != step)
        return false;
    m_step = Step::Idle;
    if (m_session.ending()) {
        // The exit step has decided: nothing more is asked or loaded.
        endTick();
        return false;
    }
    return true;
}

void ReplyScan::scanTick()
{
    m_tray.stopAnimations();
    m_setAside.clear();
    m_search = 0;
    fetch();
}

void ReplyScan::fetch()
{
    mail::MailRunner* runner = m_session.mailRunner();
    if (!runner) {
        fetchFailed(mail::kInvalidSession);
        return;
    }
    listen(*runner);
    // A failed sign-on is a fetch failure too: the player may retry, and the next tick signs
    // on again.
    if (runner->sessionId() == 0) {
        m_tray.show(TrayState::SigningOn);
        m_step = Step::SigningOn;
        runner->signOn();
        return;
    }
    search();
}

void ReplyScan::search()
{
    mail::MailRunner* runner = m_session.mailRunner();
    if (!runner) {
        fetchFailed(mail::kInvalidSession);
        return;
    }
    m_tray.show(TrayState::Scanning, 0);
    m_step = Step::Searching;
    runner->findReplies(m_view.gameStartTime());
}

void ReplyScan::fetchFailed(int number)
{
    // A move being mailed holds the service: nothing failed, the next tick looks.
    if (number == mail::kServiceBusy) {
        scanEnded(Outcome::EndTick);
        return;
    }
    const int answer =
        m_prompt.message(tr("There was an error checking for new mail. Your mail serivce could be down or is "
                            "not responding. Please check your mail service. Press Retry to try again."),
                         tr("Kestrin' was unable to retrieve new mail"), Prompt::RetryCancel, Prompt::Exclamation);
    if (answer == Prompt::Retry) {
        fetch();
        return;
    }
    m_prompt.message(tr("Kestrin' was unable to send the current move to your opponent. The auto-mail funtion "
                        "is not available at this time. Please manualy attach the save file: %1 to an e-mail message "
                        "and send it to %2. Don't forget that if your opponent is has enabled the Scan for retun mail "
                        "option then you need to type%3 in the subject field of your message, for his or her "
                        "Kestrin' to be able to detect the mail message.")
                         .arg(m_view.savePath(), m_view.opponentAddress(), m_view.gameStartTime()));
    scanEnded(Outcome::EndTick);
}

void ReplyScan::repliesFound(const std::vector<mail::Reply>& replies)
{
    // Signed on now: the push of new mail can run (nothing happens if it does already).
    if (m_announcer)
        m_announcer->start();
    noteInbox(replies);
    m_candidates = replies;
    m_next = 0;
    m_frame = 0;
    nextCandidate();
}

void ReplyScan::scanEnded(Outcome outcome)
{
    m_candidates.clear();
    if (outcome != Outcome::Loaded)
        showWaitingTray();
    reportSetAside();
    endTick();
}

void ReplyScan::noteInbox(const std::vector<mail::Reply>& replies)
{
    if (replies.empty())
        return;
    const uint32_t validity = replies.front().uidValidity;
    if (validity != m_inboxValidity)
        m_passedOver.clear();
    m_inboxValidity = validity;
}

void ReplyScan::nextCandidate()
{
    const QString startTime = m_view.gameStartTime();
    for (; m_next < m_candidates.size(); ++m_next) {
        const mail::Reply& reply = m_candidates[m_next];
        m_frame = m_tray.nextScanFrame(m_frame);
        m_tray.show(TrayState::Scanning, m_frame);
        const QString subject = QString::fromStdString(reply.subject);
        // A decline names the game too but is no game: never fetched, it is heard only by the
        // decline search of the wait for a challenge's answer.
        if (m_passedOver.count(reply.id) || m_setAsideIdentities.count(reply.identity) ||
            !game::subjectNamesGame(subject, startTime) || game::isDeclineFor(subject, startTime))
            continue;
        mail::MailRunner* runner = m_session.mailRunner();
        if (!runner) {
            scanEnded(Outcome::EndTick);
            return;
        }
        m_step = Step::Fetching;
        runner->fetchGameFile(reply);
        return;
    }
    noReplyFound();
}

void ReplyScan::noReplyFound()
{
    // After the reply search, on the same sign-on; a reply found in the same tick wins, being
    // the later answer.
    mail::MailRunner* runner = m_session.mailRunner();
    if (!runner || !awaitsChallengeAnswer()) {
        scanEnded(Outcome::NotTheReply);
        return;
    }
    m_step = Step::FindingDeclines;
    runner->findDeclines(m_view.gameStartTime());
}

bool ReplyScan::awaitsChallengeAnswer() const
{
    if (!m_awaited || m_awaited->turnNumber != 1 || m_awaited->currentPlayer != 2)
        return false;
    const game::Board board = game::boardFromCells(m_awaited->cells).board;
    return std::count_if(board.cbegin(), board.cend(), [](game::Stone s) { return s != game::Stone::Empty; }) == 1;
}

void ReplyScan::declinesFound(const QString& startTime, const std::vector<mail::Reply>& declines)
{
    const bool ours = startTime == m_view.gameStartTime() &&
                      std::any_of(declines.cbegin(), declines.cend(), [&startTime](const mail::Reply& decline) {
                          return game::isDeclineFor(QString::fromStdString(decline.subject), startTime);
                      });
    if (ours)
        declined();
    else
        scanEnded(Outcome::NotTheReply);
}

void ReplyScan::declined()
{
    const QString startTime = m_view.gameStartTime();
    // The game is over: what this tick set aside no longer matters, and the clicks that waited
    // for the tick would put the window or the wait back to sleep.
    m_candidates.clear();
    m_setAside.clear();
    m_trayClickWaits = false;
    m_sleepClickWaits = false;
    setPhase(Phase::Off);
    m_session.setAllowed({Command::Sleep}, false);
    m_session.setAllowed({Command::Load, Command::NewGame, Command::Exit}, true);
    // Not offered for resume at the next start, however this run ends.
    settings::SettingsStore& store = m_session.settingsStore();
    if (store.readAll().currentGame == startTime)
        store.writeCurrentGame(QString());
    if (m_asleep) {
        setAsleep(false);
        m_tray.setTrayFlag(false);
        m_view.showWindow();
        m_view.focusWindow();
    }
    m_tray.show(TrayState::Plain);
    QString opponent = m_view.opponentName();
    if (opponent.trimmed().isEmpty())
        opponent = m_view.opponentAddress();
    m_prompt.message(tr("%1 declined your game of %2. You may start a new game.").arg(opponent, startTime));
    endTick();
}

void ReplyScan::candidateFailed(int number, const QString& reason)
{
    const mail::MailError error(number, reason.toStdString());
    if (number == mail::kMailboxChanged) {
        // A renumbered inbox is searched again at once, silently (its UIDs may name other
        // mails now); renumbered once more, it waits for the next tick.
        if (m_search++ == 0) {
            m_passedOver.clear();
            fetch();
        } else {
            scanEnded(Outcome::MailboxChanged);
        }
        return;
    }
    if (!mailIsBroken(number)) {
        scanFailure(error);
        scanEnded(Outcome::EndTick);
        return;
    }
    setAside(m_candidates[m_next], errorText(error));
    ++m_next;
    nextCandidate();
}

void ReplyScan::candidateFetched(const QString& received)
{
    const Outcome outcome = judge(m_candidates[m_next], received);
    if (outcome != Outcome::NotTheReply) {
        scanEnded(outcome);
        return;
    }
    ++m_next;
    nextCandidate();
}

void ReplyScan::setAside(const mail::Reply& reply, const QString& why)
{
    m_passedOver.insert(reply.id);
    if (!reply.identity.empty())
        m_setAsideIdentities.insert(reply.identity);
    m_setAside << why;
}

void ReplyScan::reportSetAside()
{
    if (m_setAside.isEmpty())
        return;
    if (m_setAside.size() == 1) {
        m_prompt.message(m_setAside.front());
    } else {
        // One notice however many there are: the reasons, each with how many mails gave it.
        QStringList reasons;
        QStringList seen;
        for (const QString& why : std::as_const(m_setAside)) {
            if (seen.contains(why))
                continue;
            seen << why;
            reasons << tr("%1 of them: %2").arg(m_setAside.count(why)).arg(why.trimmed());
        }
        m_prompt.message(tr("Kestrin' set aside %1 mails about this game that hold no game file it can use; they "
                            "stay in your inbox:\n%2")
                             .arg(m_setAside.size())
                             .arg(reasons.join(QLatin1Char('\n'))));
    }
    m_setAside.clear();
}

void ReplyScan::scanFailure(const mail::MailError& error)
{
    // A passing fault of the service says nothing the next tick would not find out again.
    const int32_t number = error.number();
    if (number != mail::kGeneralFailure && number != mail::kServiceBusy && number != 0)
        m_prompt.message(errorText(error));
}

ReplyScan::Outcome ReplyScan::judge(const mail::Reply& reply, const QString& received)
{
    // The received copy is ours to remove, whatever becomes of it.
    struct Cleanup {
        QString path;
        ~Cleanup() { QFile::remove(path); }
    } cleanup{received};

    QFile file(received);
    const qint64 size = file.size();
    const auto contents = game::loadGameFile(received);
    if (!contents || size < game::kRecordLength * (game::kRecordCount - 1)) {
        setAside(reply, tr("The mail \"%1\" does not hold a game file Kestrin' can read. It stays in your inbox.")
                            .arg(QString::fromStdString(reply.subject)));
        return Outcome::NotTheReply;
    }
    // From here on the verdict depends on the game file, so it is made again at every scan.
    if (!m_awaited || !game::continuesGame(*m_awaited, *contents))
        return Outcome::NotTheReply;
    // The game file must still be the board that waits (or this very reply, written by a scan
    // whose load has not come): anything else is a file the player put there since.
    const QString savePath = m_view.savePath();
    const auto onFile = game::loadGameFile(savePath);
    if (!onFile || (*onFile != *m_awaited && *onFile != *contents))
        return Outcome::NotTheReply;
    const std::optional<QByteArray> written = replaceGameFile(received);
    if (!written)
        return Outcome::EndTick;
    m_written = FetchedReply{reply, savePath, *written};
    m_session.setFetchedReply(*m_written);
    replyArrived();
    return Outcome::Loaded;
}

std::optional<QByteArray> ReplyScan::replaceGameFile(const QString& received)
{
    // Written beside the game file and renamed over it: the board's file stays whole until the
    // reply is there in full.
    QFile source(received);
    QSaveFile target(m_view.savePath());
    QByteArray bytes;
    QString why;
    if (!source.open(QIODevice::ReadOnly))
        why = source.errorString();
    else if (bytes = source.readAll(); !target.open(QIODevice::WriteOnly))
        why = target.errorString();
    else if (target.write(bytes) < 0 || !target.commit())
        why = target.errorString();
    if (why.isEmpty())
        return bytes;
    m_prompt.message(tr("The move from %1 has arrived, but Kestrin' could not write it to the game file %2 (%3). "
                        "The mail stays in your inbox and Kestrin' tries again at the next scan.")
                         .arg(m_view.opponentName(), m_view.savePath(), why));
    return std::nullopt;
}

void ReplyScan::replyArrived()
{
    setPhase(Phase::Off);
    m_view.notifyYourTurn();
    if (m_options.autoPopup()) {
        setAsleep(false);
        m_view.showWindow();
        m_tray.show(TrayState::Plain);
        m_session.holdInput(false);
        m_view.focusWindow();
        m_session.load();
    } else if (m_options.sleep() && m_trayAvailable) {
        // The reply waits for the player's click on the tray icon.
        m_tray.show(TrayState::YourTurn);
        m_phase = Phase::ReplyWaiting;
    } else {
        // Without a tray there is nothing to click: the game is loaded where the window is.
        m_tray.show(TrayState::Plain);
        m_session.holdInput(false);
        if (m_trayAvailable || !m_asleep)
            m_view.showWindow();
        m_session.load();
    }
}

void ReplyScan::trayClicked()
{
    // While the tick waits for the mail the click waits for the tick; during a question it is
    // not heard.
    if (m_busy && m_step != Step::Idle)
        m_trayClickWaits = true;
    if (m_busy)
        return;
    BusyMark busy(m_busy);
    setAsleep(!m_asleep);
    m_tray.stopSleepAnimation();
    if (m_asleep) {
        m_view.hideWindow();
        m_view.hideHelp();
        return;
    }
    m_view.showWindow();
    if (m_phase == Phase::Scanning) {
        m_tray.show(TrayState::Huh);
        const QString name = m_view.opponentName();
        const int answer = m_prompt.message(
            tr("Kestrin' is currently in 'Sleep Mode', waiting for a mail from %1 in the current game. Should "
               "Kestrin continue sleeping? If you choose No you will have to manualy load the next draw from %1. "
               "If you choose Cancel, Kestrin' will continue to auto-scan for a mail from %1, but will not "
               "return to minimized state and sleep. To resume 'Sleep Mode' later, press 'S'.")
                .arg(name),
            tr("You are disturbing Kestrins' sleep!"), Prompt::YesNoCancel, Prompt::Question);
        if (answer == Prompt::Yes) {
            m_tray.show(TrayState::Sleeping);
            setAsleep(true);
            m_view.hideWindow();
            m_view.hideHelp();
        } else if (answer == Prompt::No) {
            setPhase(Phase::Off);
            m_tray.show(TrayState::Plain);
            m_session.setAllowed({Command::Sleep}, true);
        } else {
            m_tray.show(TrayState::Waiting);
            m_session.setAllowed({Command::Sleep}, true);
        }
    } else if (m_phase == Phase::ReplyWaiting) {
        m_tray.show(TrayState::YourTurnTaken);
        m_session.holdInput(false);
        m_view.showWindow();
        m_phase = Phase::Off;
        m_session.load();
        m_tray.setTrayFlag(false);
    }
}

void ReplyScan::sleepClicked()
{
    if (m_busy && m_step != Step::Idle)
        m_sleepClickWaits = true;
    if (m_busy || m_view.gameStartTime().size() <= 3 || m_view.gameOver())
        return;
    if (m_phase == Phase::ReplyWaiting) {
        // The reply goes back into the inbox's keeping: the game file is the board that waits
        // again, and the scan finds the reply once more, in this run or, resumed, in the next.
        // Left on file, a resumed wait would take the reply for the board it waits on.
        putAwaitedBoardBack();
    }
    // Scanning starts again after a No to the wake question: from the board as it is now (a
    // reply that was waiting leaves the board that waited for it).
    if (m_phase == Phase::Off)
        rememberAwaitedBoard();
    setPhase(Phase::Scanning);
    m_tray.show(TrayState::Sleeping);
    goToSleep();
}

}  // namespace kestrin::session
