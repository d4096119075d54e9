#pragma once
// Bob's real main window on the offscreen platform, signed on to his account on the loopback
// mail servers through the mail module the program itself loads, in a Mail game against Alice
// that waits for her reply. The benchmark plays Alice: it writes her reply file and mails it
// over SMTP with her own mail service. Everything lives in a home folder of its own (settings
// store, ~/.netrc, game files), so that the player's real settings are never touched.
//
// Call BobsWindow::prepareHome() first thing in main(), before the QApplication.

#include "game/GameFile.h"
#include "mail/CurlSession.h"
#include "mail/MailAccountService.h"
#include "window/board/BoardView.h"
#include "window/app/MailSetup.h"
#include "window/dialogs/Prompt.h"
#include "window/app/GameWindow.h"
#include "session/ReplyScan.h"

#include <hivekeep/Registry.h>
#include <settings/OptionsModel.h>

#include <QAction>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace kestrin::bench {

using Clock = std::chrono::steady_clock;

inline double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

/// Median, quartiles and extremes of a sample, printed on one line.
inline void printSpread(const char* what, std::vector<double> v)
{
    if (v.empty()) {
        std::printf("%s: no samples\n", what);
        return;
    }
    std::sort(v.begin(), v.end());
    auto at = [&](double q) { return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5)]; };
    std::printf("%s (n=%zu): median %.1f ms, quartiles %.1f / %.1f ms, min %.1f ms, max %.1f ms\n", what, v.size(),
                at(0.5), at(0.25), at(0.75), v.front(), v.back());
}

/// Message boxes print what they say and take the default answer: no one is there to click.
class PrintingPrompt final : public window::Prompt {
public:
    int message(const QString& text, const QString& title, Buttons buttons, Icon) override
    {
        std::cerr << "[message box] " << title.toStdString() << ": " << text.toStdString() << "\n";
        ++shown;
        return buttons == OkOnly ? Ok : Cancel;
    }
    QString input(const QString& prompt, const QString&, const QString& defaultText) override
    {
        std::cerr << "[input box] " << prompt.toStdString() << "\n";
        return defaultText;
    }
    int shown = 0;
};

inline const char* stackDir()
{
    const char* dir = std::getenv("KESTRIN_MAILSTACK_DIR");
    if (!dir || !*dir)
        throw std::runtime_error("set KESTRIN_MAILSTACK_DIR to the running loopback mail stack");
    return dir;
}

inline mail::MailAccount account(const std::string& user)
{
    mail::MailAccount a;
    a.address = a.userName = user + "@example.test";
    a.password = user + "-pw";
    a.imapUrl = "imap://127.0.0.1:1143";
    a.smtpUrl = "smtp://127.0.0.1:2525";
    a.caFile = std::string(stackDir()) + "/tls/cert.pem";
    a.timeoutSeconds = 30;
    return a;
}

/// Deletes the mails in `user`'s inbox whose subject holds `token`.
inline void removeMails(const std::string& user, const std::string& token)
{
    try {
        const mail::MailAccount a = account(user);
        mail::CurlSession imap(a, a.imapUrl, "imap");
        std::istringstream found(
            imap.perform(mail::CurlSession::Request::run("/INBOX", "UID SEARCH SUBJECT \"" + token + "\"")));
        std::string uids;
        for (std::string word; found >> word;)
            if (word.find_first_not_of("0123456789") == std::string::npos)
                uids += (uids.empty() ? "" : ",") + word;
        if (!uids.empty()) {
            imap.perform(mail::CurlSession::Request::run("/INBOX", "UID STORE " + uids + " +FLAGS.SILENT (\\Deleted)"));
            imap.perform(mail::CurlSession::Request::run("/INBOX", "UID EXPUNGE " + uids));
        }
    } catch (const std::exception& e) {
        std::cerr << "could not clean up " << user << "'s inbox: " << e.what() << "\n";
    }
}

/// A mail of Alice's, sent from a thread of its own as her program sends it: Bob's window
/// keeps running meanwhile.
class SendOnItsOwn {
public:
    SendOnItsOwn(mail::MailAccountService& alice, std::string subject, std::string body, std::string file)
        : m_thread([this, &alice, subject = std::move(subject), body = std::move(body), file = std::move(file)] {
              try {
                  alice.sendGame("bob@example.test", subject, body, file);
              } catch (const std::exception& e) {
                  m_failure = e.what();
              }
              m_sentAt = Clock::now();
              m_sent = true;
          })
    {}
    ~SendOnItsOwn()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

    bool sent() const { return m_sent; }
    /// When the send returned; throws if it failed.
    Clock::time_point sentAt()
    {
        m_thread.join();
        if (!m_failure.empty())
            throw std::runtime_error("Alice's send failed: " + m_failure);
        return m_sentAt;
    }

private:
    std::atomic<bool> m_sent{false};
    Clock::time_point m_sentAt;
    std::string m_failure;
    std::thread m_thread;  // last: it uses the members above
};

/// Runs the event loop until `done` holds or `timeoutMs` passed; false on the timeout.
inline bool processUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents();
    }
    return true;
}

class BobsWindow {
public:
    /// A home of the benchmark's own: the settings store holds bob's account, ~/.netrc his
    /// password. Must run before anything reads the environment.
    static std::string prepareHome()
    {
        char pattern[] = "/tmp/kestrin-scanbench-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        if (!made)
            throw std::runtime_error("cannot make a home folder");
        const std::string home = made;
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
        // No desktop keyring here: the password comes from ~/.netrc, as in the end-to-end games.
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        if (std::getenv("QT_QPA_PLATFORM") == nullptr)
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        QDir().mkpath(QString::fromStdString(home + "/.config"));
        const std::string netrc = home + "/.netrc";
        if (FILE* f = std::fopen(netrc.c_str(), "w")) {
            std::fputs("machine 127.0.0.1 login bob@example.test password bob-pw\n", f);
            std::fclose(f);
        }
        ::chmod(netrc.c_str(), 0600);

        hivekeep::Registry store;
        const std::string key = "SOFTWARE\\Ambrel\\Kestrin'\\Mail";
        const auto root = hivekeep::RootKeys::HKEY_CURRENT_USER;
        store.SaveSetting(root, key, "Address", std::string("bob@example.test"), hivekeep::REG_SZ);
        store.SaveSetting(root, key, "UserName", std::string("bob@example.test"), hivekeep::REG_SZ);
        store.SaveSetting(root, key, "IMAPURL", std::string("imap://127.0.0.1:1143"), hivekeep::REG_SZ);
        store.SaveSetting(root, key, "SMTPURL", std::string("smtp://127.0.0.1:2525"), hivekeep::REG_SZ);
        store.SaveSetting(root, key, "Timeout", int32_t(20), hivekeep::REG_DWORD);
        return home;
    }

    /// Whether Bob is in a game against Alice that waits for her reply, or idle.
    enum class Start { WaitingForAlice, Idle };

    /// Bob (player 1) against Alice; the game carries a start time no other game uses.
    explicit BobsWindow(const std::string& home, Start start = Start::WaitingForAlice)
        : m_path(QString::fromStdString(home) + QStringLiteral("/Kestrin.kgm")),
          m_startTime(QStringLiteral("B") + QString::number(::getpid()) + QStringLiteral("-") +
                      QString::number(QDateTime::currentSecsSinceEpoch() % 100000))
    {
        auto prompt = std::make_unique<PrintingPrompt>();
        m_prompt = prompt.get();
        m_game = std::make_unique<window::GameWindow>(std::move(prompt));
        m_mail = std::make_unique<window::MailSetup>(*m_game);
        m_game->startUpWithArguments({});
        m_game->show();
        m_game->controls().filePath->setText(m_path);
        if (start == Start::Idle)
            return;

        game::GameFileContents f;
        f.turnNumber = 2;
        f.currentPlayer = 1;
        f.player1Name = "Bob";
        f.player2Name = "Alice";
        f.gameStyle = 0;
        f.gameStartTime = m_startTime.toStdString();
        int stones = 0;
        if (!game::saveGameFile(m_path, f, stones))
            throw std::runtime_error("cannot write the game file");

        settings::OptionsModel& options = m_game->optionsModel();
        options.setSendMode(settings::SendMode::Auto);
        options.setOpponentAddress(QStringLiteral("alice@example.test"));
        options.setScan(true);
        options.setSleep(false);
        options.setAutoPopup(true);
        m_game->controls().actions.load->trigger();
        m_game->model().setTurn(1, 1);
        m_game->model().setStartTime(m_startTime);
    }

    ~BobsWindow()
    {
        m_mail.reset();
        m_game.reset();
        // Bob's moves went to Alice; replies the window did not load stay with Bob.
        removeMails("alice", m_startTime.toStdString());
        removeMails("bob", m_startTime.toStdString());
    }

    window::GameWindow& game() { return *m_game; }
    session::ReplyScan& scan() { return m_game->replyScan(); }
    const QString& startTime() const { return m_startTime; }
    int messagesShown() const { return m_prompt->shown; }

    /// Bob's stones and Alice's, in stripes two cells wide shifted row by row: no five anywhere.
    static int bobsCell(int move) { return stripeCell(move, 0); }
    static int alicesCell(int move) { return stripeCell(move, 1); }

    /// Bob clicks his next cell: the window mails the move to Alice and starts the wait; returns
    /// once the scan is past its first tick.
    void bobMoves(int move)
    {
        QTest::mouseClick(m_game->controls().board, Qt::LeftButton, {},
                          window::boardGeometry::cell(*game::Cell::fromIndex(bobsCell(move))).center());
        if (!processUntil([&] { return scan().phase() == session::ReplyScan::Phase::Scanning; }, 30000))
            throw std::runtime_error("the window does not wait for the reply after Bob's move (stone drawn: " +
                                     std::string(stoneOn(bobsCell(move)) ? "yes" : "no") + ")");
    }

    /// Alice's reply file to the board on file: her stone on `cell`; written to `replyPath`.
    void writeReply(int cell, const QString& replyPath)
    {
        auto f = game::loadGameFile(m_path);
        if (!f)
            throw std::runtime_error("cannot read the game file");
        for (std::string& code : f->cells) {
            if (code == "10" || code == "11")
                code = "1";
            else if (code == "20" || code == "22")
                code = "2";
        }
        f->cells[static_cast<std::size_t>(cell)] = "20";
        f->currentPlayer = 1;
        f->turnNumber = static_cast<uint8_t>(f->turnNumber + 1);
        f->message = "your move";
        // Saved over a copy of the board's file, as Alice's program saves over the file it
        // received: the start time, which a save writes only at the first turn, stays.
        QFile::remove(replyPath);
        if (!QFile::copy(m_path, replyPath))
            throw std::runtime_error("cannot copy the game file");
        int stones = 0;
        if (!game::saveGameFile(replyPath, *f, stones))
            throw std::runtime_error("cannot write the reply file");
    }

    /// What the window holds, for a report when a reply does not arrive.
    std::string describe(const QString& replyPath) const
    {
        std::string out = "scan phase " + std::to_string(int(m_game->replyScan().phase()));
        for (const QString& path : {m_path, replyPath})
            if (auto f = game::loadGameFile(path))
                out += "; " + path.toStdString() + ": turn " + std::to_string(f->turnNumber) + ", player " +
                       std::to_string(f->currentPlayer) + ", start time '" + f->gameStartTime + "'";
        return out;
    }

    bool stoneOn(int cell) const { return m_game->model().stone(*game::Cell::fromIndex(cell)) != game::Stone::Empty; }

private:
    static int stripeCell(int move, int parity)
    {
        int seen = 0;
        for (int cell = 0; cell < game::kCellCount; ++cell)
            if ((cell % 10 / 2 + cell / 10) % 2 == parity && seen++ == move)
                return cell;
        throw std::runtime_error("no cell left on the board");
    }

    QString m_path;
    QString m_startTime;
    PrintingPrompt* m_prompt = nullptr;
    std::unique_ptr<window::GameWindow> m_game;
    std::unique_ptr<window::MailSetup> m_mail;
};

}  // namespace kestrin::bench
