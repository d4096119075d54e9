// One scan for the reply (search plus reading the match) on a 10-message and on a
// 20,000-message inbox, and sending one move. Needs a mail stack of its own with an empty
// inbox for bob: bench/mail/run.sh starts one. The other mail is imported in bulk; the reply
// comes by SMTP.
#include "mail/CurlSession.h"
#include "mail/MailAccountService.h"
#include "mail/MailMessage.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <thread>
#include <unistd.h>

using namespace kestrin::mail;
namespace fs = std::filesystem;

namespace {

const std::string kStartTime = "14:03:27";
std::string g_stack;

MailAccount account(const std::string& user)
{
    MailAccount a;
    a.address = user + "@example.test";
    a.userName = a.address;
    a.password = user + "-pw";
    a.imapUrl = "imap://127.0.0.1:1143";
    a.smtpUrl = "smtp://127.0.0.1:2525";
    a.timeoutSeconds = 60;
    return a;
}

/// Other mail is written as a Maildir in the stack's folder and imported into bob's inbox in
/// one go by Dovecot's own tool: far faster than 20,000 deliveries.
fs::path fillFolder() { return fs::path(g_stack) / "bench-fill"; }

void giveToMailUser(const fs::path& p)
{
    if (::chown(p.c_str(), 5000, 5000) != 0)
        throw std::runtime_error("cannot give " + p.string() + " to the mail user (run as root)");
}

void deliverDecoys(int count)
{
    static int n = 0;
    const fs::path dir = fillFolder();
    fs::remove_all(dir);
    for (const char* sub : {"new", "cur", "tmp"})
        fs::create_directories(dir / sub);
    for (int i = 0; i < count; ++i, ++n) {
        // Other mail, some of it naming times of day, none with the game's start time.
        const std::string subject =
            n % 3 == 0 ? "Re: meeting at " + std::to_string(9 + n % 8) + ":30" : "Newsletter " + std::to_string(n);
        std::ofstream(dir / "new" / (std::to_string(n) + ".bench"), std::ios::binary)
            << "From: Someone <someone" << n % 50 << "@example.org>\r\nTo: bob@example.test\r\nSubject: " << subject
            << "\r\nDate: Mon, 14 Dec 2026 10:00:00 +0000\r\nMessage-ID: <" << n << "@bench>\r\n\r\n"
            << "Hello Bob,\r\n\r\nnothing to do with the game, number " << n << ".\r\n";
    }
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        giveToMailUser(entry.path());
    giveToMailUser(dir);
    const std::string command = "doveadm -c '" + g_stack +
                                "/dovecot/dovecot.conf' import -u bob@example.test "
                                "'maildir:" +
                                dir.string() + "' '' all";
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("doveadm import failed: " + command);
    fs::remove_all(dir);
}

/// The reply comes the way mail comes: through SMTP and LMTP, written by Dovecot itself.
void deliverReply()
{
    static const std::string reply = buildMail(
        {"alice@example.test", "bob@example.test", "Kestrin' Game: " + kStartTime,
         " \nThis is an automatic mail from Kestrin' 1.5", "Kestrin.kgm", std::string(kMaxGameFileSize, 'g')});
    static CurlSession smtp(account("alice"), "smtp://127.0.0.1:2525", "smtp");
    MailAccountService probe(account("bob"));
    probe.signOn();
    const int32_t before = probe.inboxSize();
    smtp.perform(CurlSession::Request::mail("alice@example.test", "bob@example.test", reply));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (probe.inboxSize() == before) {
        if (std::chrono::steady_clock::now() > end)
            throw std::runtime_error("the reply was not delivered");
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void signedOn(MailAccountService& s) { s.signOn(); }

/// What a scan tick does when the reply is there; returns the reply, for the load to delete.
Reply scanOnce(MailAccountService& bob)
{
    const std::vector<Reply> replies = bob.findReplies(kStartTime);
    if (replies.size() != 1)
        throw std::runtime_error("expected one reply, found " + std::to_string(replies.size()));
    if (replies[0].subject.find(kStartTime) == std::string::npos)
        throw std::runtime_error("wrong message");
    fs::remove(bob.fetchGameFile(replies[0]));
    return replies[0];
}

/// Brings bob's inbox to `inbox` messages with the reply last.
void prepareInbox(int64_t inbox)
{
    static int64_t prepared = 0;
    if (prepared == inbox)
        return;
    if (prepared == 0) {
        deliverDecoys(static_cast<int>(inbox - 1));
    } else {
        // Take the old reply away the way the game does, then grow the inbox and let the
        // reply arrive last.
        MailAccountService bob(account("bob"));
        signedOn(bob);
        bob.deleteReply(scanOnce(bob));
        deliverDecoys(static_cast<int>(inbox - prepared));
    }
    deliverReply();
    prepared = inbox;
}

bool checkInbox(benchmark::State& state, MailAccountService& bob, int64_t inbox)
{
    if (const auto held = bob.inboxSize(); held != inbox) {
        state.SkipWithError(("bob's inbox holds " + std::to_string(held) + " messages, not " + std::to_string(inbox) +
                             ": give the benchmark a stack of its own")
                                .c_str());
        return false;
    }
    return true;
}

/// A scan tick of a running session that finds the reply which arrived since the last tick.
void BM_Scan(benchmark::State& state)
{
    const auto inbox = state.range(0);
    prepareInbox(inbox);
    MailAccountService bob(account("bob"));
    signedOn(bob);  // sign-on is not part of a scan
    if (!checkInbox(state, bob, inbox))
        return;
    Reply reply = scanOnce(bob);  // the session's first scan (see BM_FirstScan)
    for (auto _ : state) {
        state.PauseTiming();
        bob.deleteReply(reply);  // the load takes the reply away; the next one arrives
        deliverReply();
        state.ResumeTiming();
        reply = scanOnce(bob);
    }
    state.counters["inbox"] = static_cast<double>(inbox);
}

/// The first scan after signing on, which searches the whole inbox once.
void BM_FirstScan(benchmark::State& state)
{
    const auto inbox = state.range(0);
    prepareInbox(inbox);
    for (auto _ : state) {
        state.PauseTiming();
        auto bob = std::make_unique<MailAccountService>(account("bob"));
        signedOn(*bob);
        state.ResumeTiming();
        scanOnce(*bob);
        state.PauseTiming();
        bob.reset();
        state.ResumeTiming();
    }
    state.counters["inbox"] = static_cast<double>(inbox);
}

void BM_SendMove(benchmark::State& state)
{
    const fs::path file = fs::temp_directory_path() / ("kestrin-bench-" + std::to_string(getpid()) + ".kgm");
    std::ofstream(file, std::ios::binary) << std::string(kMaxGameFileSize, 'm');
    MailAccountService alice(account("alice"));
    signedOn(alice);  // sign-on excluded
    for (auto _ : state)
        alice.sendGame("alice@example.test", "Kestrin' Game: 09:00:00",
                       " \nThis is an automatic mail from Kestrin' 1.5", file.string());
    fs::remove(file);
}

}  // namespace

BENCHMARK(BM_Scan)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50)->Repetitions(5);
BENCHMARK(BM_FirstScan)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20)->Repetitions(3);
BENCHMARK(BM_Scan)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50)->Repetitions(5);
BENCHMARK(BM_FirstScan)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20)->Repetitions(3);
BENCHMARK(BM_SendMove)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50)->Repetitions(5);

int main(int argc, char** argv)
{
    const char* dir = std::getenv("KESTRIN_MAILSTACK_DIR");
    if (!dir || !fs::exists(fs::path(dir) / "dovecot/dovecot.conf") ||
        std::string(dir).find('\'') != std::string::npos) {
        std::cerr << "KESTRIN_MAILSTACK_DIR must name a running mail stack of this benchmark's own; "
                     "use bench/mail/run.sh\n";
        return 2;
    }
    g_stack = dir;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
