// How soon the inbox watcher announces a reply: the time from the SMTP send returning to the
// watcher's announcement, over a number of deliveries to bob, with the median, the quartiles
// and the extremes. Runs against the loopback mail stack already up (tests/mailstack); the
// 10-second polling tick it stands in for takes 5 s on average.
// usage: KESTRIN_MAILSTACK_DIR=<stack dir> bench_InboxWatcher [deliveries=20] [imap|imaps]
#include "mail/CurlSession.h"
#include "mail/InboxWatcher.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

using namespace kestrin::mail;
using Clock = std::chrono::steady_clock;

namespace {

MailAccount account(const std::string& user, bool implicitTls, const std::string& stack)
{
    MailAccount a;
    a.address = a.userName = user + "@example.test";
    a.password = user + "-pw";
    a.imapUrl = implicitTls ? "imaps://127.0.0.1:1993" : "imap://127.0.0.1:1143";
    a.smtpUrl = "smtp://127.0.0.1:2525";
    a.caFile = stack + "/tls/cert.pem";
    a.timeoutSeconds = 30;
    return a;
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

int main(int argc, char** argv)
{
    const char* dir = std::getenv("KESTRIN_MAILSTACK_DIR");
    if (!dir) {
        std::cerr << "set KESTRIN_MAILSTACK_DIR to the running loopback mail stack\n";
        return 2;
    }
    const int deliveries = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const bool implicitTls = argc > 2 && std::string(argv[2]) == "imaps";
    const MailAccount alice = account("alice", false, dir);
    const MailAccount bob = account("bob", implicitTls, dir);
    const std::string token = "idlebench" + std::to_string(getpid());

    std::mutex mutex;
    std::condition_variable announced;
    Clock::time_point announcedAt;
    int announcements = 0;
    InboxWatcher watcher(bob, [&] {
        std::lock_guard lock(mutex);
        announcedAt = Clock::now();
        ++announcements;
        announced.notify_all();
    });
    watcher.start();
    for (int i = 0; i < 1000 && watcher.state() != InboxWatcher::State::Idling; ++i)
        usleep(10000);
    if (watcher.state() != InboxWatcher::State::Idling) {
        std::cerr << "the watcher does not idle on " << bob.imapUrl << "\n";
        return 1;
    }

    CurlSession smtp(alice, alice.smtpUrl, "smtp");
    std::vector<double> latencies;
    int missed = 0;
    for (int i = 0; i < deliveries; ++i) {
        const std::string message = "From: alice@example.test\r\nTo: bob@example.test\r\nSubject: " + token + " " +
                                    std::to_string(i) + "\r\n\r\nHow soon is it seen?\r\n";
        int before;
        {
            std::lock_guard lock(mutex);
            before = announcements;
        }
        smtp.perform(CurlSession::Request::mail(alice.address, "bob@example.test", message));
        const auto sent = Clock::now();
        std::unique_lock lock(mutex);
        if (!announced.wait_for(lock, std::chrono::seconds(60), [&] { return announcements > before; })) {
            ++missed;
            continue;
        }
        // A delivery announced before the send returned counts as 0.
        latencies.push_back(std::max(0.0, ms(announcedAt - sent)));
        lock.unlock();
        usleep(200000);  // let the batch settle so the next mail gets an announcement of its own
    }
    watcher.stop();

    // Take the benchmark's mail out of bob's inbox again.
    try {
        CurlSession imap(bob, bob.imapUrl, "imap");
        std::istringstream found(
            imap.perform(CurlSession::Request::run("/INBOX", "UID SEARCH SUBJECT \"" + token + "\"")));
        std::string uids;
        for (std::string word; found >> word;)
            if (word.find_first_not_of("0123456789") == std::string::npos)
                uids += (uids.empty() ? "" : ",") + word;
        if (!uids.empty()) {
            imap.perform(CurlSession::Request::run("/INBOX", "UID STORE " + uids + " +FLAGS.SILENT (\\Deleted)"));
            imap.perform(CurlSession::Request::run("/INBOX", "UID EXPUNGE " + uids));
        }
    } catch (const std::exception& e) {
        std::cerr << "could not clean up: " << e.what() << "\n";
    }

    if (latencies.empty()) {
        std::cerr << "no announcement came\n";
        return 1;
    }
    std::sort(latencies.begin(), latencies.end());
    auto at = [&](double q) {
        return latencies[static_cast<std::size_t>(q * static_cast<double>(latencies.size() - 1) + 0.5)];
    };
    std::printf("send returned -> announced, %zu deliveries over %s (%d not announced within 60 s)\n", latencies.size(),
                bob.imapUrl.c_str(), missed);
    std::printf("  median %.0f ms, quartiles %.0f / %.0f ms, min %.0f ms, max %.0f ms\n", at(0.5), at(0.25), at(0.75),
                latencies.front(), latencies.back());
    return missed ? 1 : 0;
}
