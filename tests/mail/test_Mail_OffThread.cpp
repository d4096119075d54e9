// Network work runs off the UI thread: the window's events go on while a call waits, and the
// caller still sees one synchronous call.
#include "mail/MailService.h"
#include "mail/ui/OffThreadMailService.h"

#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace kestrin::mail;

namespace {

/// A service whose calls take a while: signing on succeeds; a search fails or finds three.
class SlowService : public MailService {
public:
    int32_t sessionId() const override { return session; }
    void signOn() override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        session = 5;
    }
    void signOff() override { session = 0; }
    void sendGame(const std::string&, const std::string&, const std::string&, const std::string&) override {}
    std::vector<Reply> findReplies(const std::string&) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (fail)
            throw MailError(kInvalidMessage, "slow failure");
        return {{1, "a", 7, {}}, {2, "b", 7, {}}, {3, "c", 7, {}}};
    }
    std::string fetchGameFile(const Reply&) override { return {}; }
    void deleteReply(const Reply&) override {}
    bool fail = false;
    int32_t session = 0;
};

}  // namespace

TEST(MailOffThread, EventsRunWhileACallWaitsAndResultsComeBack)
{
    auto* slow = new SlowService;
    OffThreadMailService service{std::unique_ptr<MailService>(slow)};
    int ticks = 0;
    int32_t sessionSeenDuringCall = -1;
    int32_t refused = 0;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        sessionSeenDuringCall = service.sessionId();
        // A timer tick that wants mail while a call runs is turned away, not let in.
        try {
            service.findReplies("x");
        } catch (const MailError& e) {
            refused = e.number();
        }
    });
    timer.start();
    service.signOn();
    timer.stop();
    EXPECT_GE(ticks, 5) << "the UI thread was blocked";
    EXPECT_EQ(sessionSeenDuringCall, 0) << "reads during the call give the state from before it";
    EXPECT_EQ(refused, kServiceBusy);
    EXPECT_EQ(service.sessionId(), 5);
    EXPECT_EQ(service.findReplies("x").size(), 3u);

    slow->fail = true;
    try {
        service.findReplies("x");
        ADD_FAILURE() << "the worker's error was lost";
    } catch (const MailError& e) {
        EXPECT_EQ(e.number(), kInvalidMessage);
        EXPECT_STREQ(e.what(), "slow failure");
    }
    // And the service is free again after a failure.
    slow->fail = false;
    EXPECT_EQ(service.findReplies("x").size(), 3u);
}
