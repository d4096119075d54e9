// Network work runs off the UI thread: the window's events go on while a call waits, and the
// caller still sees one synchronous call.
#include "mail/MailAccountService.h"
#include "mail/ui/OffThreadMailService.h"

#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace kestrin::mail;

namespace {

/// A service whose fetch takes a while, and then fails or finds three messages.
class SlowService : public MailAccountService {
public:
    SlowService() : MailAccountService(MailAccount{}) {}
    void fetch() override {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (fail)
            throw MailError(kInvalidMessage, "slow failure");
        count = 3;
    }
    int32_t messageCount() const override { return count; }
    bool fail = false;
    int32_t count = 0;
};

}  // namespace

TEST(MailOffThread, EventsRunWhileACallWaitsAndResultsComeBack) {
    auto* slow = new SlowService;
    OffThreadMailService service{std::unique_ptr<MailService>(slow)};
    int ticks = 0;
    int32_t countSeenDuringCall = -1;
    int32_t refused = 0;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        countSeenDuringCall = service.messageCount();
        // A timer tick that wants mail while a call runs is turned away, not let in.
        try {
            service.fetch();
        } catch (const MailError& e) {
            refused = e.number();
        }
    });
    timer.start();
    service.fetch();
    timer.stop();
    EXPECT_GE(ticks, 5) << "the UI thread was blocked";
    EXPECT_EQ(countSeenDuringCall, 0) << "reads during the call give the state from before it";
    EXPECT_EQ(refused, kGeneralFailure);
    EXPECT_EQ(service.messageCount(), 3);

    slow->fail = true;
    try {
        service.fetch();
        ADD_FAILURE() << "the worker's error was lost";
    } catch (const MailError& e) {
        EXPECT_EQ(e.number(), kInvalidMessage);
        EXPECT_STREQ(e.what(), "slow failure");
    }
    // And the service is free again after a failure.
    slow->fail = false;
    service.fetch();
}
