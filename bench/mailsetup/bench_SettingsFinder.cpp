// How soon settings found from an address are shown, and how soon the search gives up.
//  1. In the account dialog, every source answering on loopback: from the address typed (the
//     Return that leaves the field, and the last key with the typing pause) to the fields filled.
//  2. The finder with one source answering at a time (the earlier ones answer "not here").
//  3. Every source silent (an HTTP and a DNS server that take the questions and never answer),
//     with the real time-outs: the time to give up.
// The probe's round needs the loopback mail servers (KESTRIN_MAILSTACK_DIR set); it is left
// out without them. Prints median and largest time per case.
// usage: bench_SettingsFinder [rounds=20]
#include "LocalServers.h"

#include "mail/setup/SettingsFinder.h"
#include "mail/ui/AddressLookup.h"
#include "mail/ui/MailAccountDialog.h"
#include "mail/ui/PasswordSource.h"

#include <settings/SettingsStore.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

using namespace kestrin::mail;
using namespace kestrin::mail::test;

namespace {

// Runs the event loop on the calling thread until done() holds or ms have passed, so timers,
// sockets and signals keep working during the wait. The condition is tested once more at the end,
// so one that comes true in the last slice of events still counts.
bool waitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// Takes the times by value because it sorts them. With an even count the median is the upper of
// the two middle values: 20 rounds give index 10, the 11th smallest. The empty case must return
// first, since ms[0] and back() need an element.
void report(const char* what, std::vector<double> ms)
{
    if (ms.empty()) {
        std::printf("%-62s  (not run)\n", what);
        return;
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%-62s  median %7.1f ms  max %7.1f ms  (%zu rounds)\n", what, ms[ms.size() / 2], ms.back(), ms.size());
}

// Points every source at the local servers. The three HTTP prefixes must match the paths main
// serves, and the port pairs lead from the standard mail ports to those of the loopback stack,
// such as 993 to 1993.
setup::FinderSetup setupFor(const LocalHttpServer& http, const LocalDnsServer& dns)
{
    setup::FinderSetup s;
    s.providerHostBase = http.base() + "/host/{domain}";
    s.providerDomainBase = http.base() + "/domain/{domain}";
    s.ispDatabaseBase = http.base() + "/ispdb";
    s.dnsServer = dns.address();
    s.probePorts = {{993, 1993}, {465, 2465}, {143, 1143}, {587, 2525}};
    return s;
}

/// One search with the finder alone, in ms; negative when it found nothing.
double findOnce(setup::SettingsFinder& finder, const QString& address)
{
    bool found = false;
    bool over = false;
    // Owns both connections. The finder outlives this call and is used again in the next round, so
    // the lambdas, which refer to locals here, must be disconnected when the function returns.
    QObject context;
    QObject::connect(&finder, &setup::SettingsFinder::found, &context, [&] { found = over = true; });
    QObject::connect(&finder, &setup::SettingsFinder::failed, &context, [&] { over = true; });
    QElapsedTimer clock;
    clock.start();
    // Started only after the signals are connected, so an answer given before find returns is not
    // missed.
    finder.find(address);
    waitFor([&] { return over; }, 30000);
    const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    // The sign carries the outcome and the size the time: a search that fails after 1500 ms
    // returns -1500. Running into the 30 s limit also gives a negative value, as found is still
    // false.
    return found ? ms : -ms;
}

}  // namespace

int main(int argc, char** argv)
{
    // The environment has to be set before QApplication is built, which picks its platform plugin
    // then. A platform chosen by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    // Settings go to a temporary folder, so a run neither reads nor changes the user's own.
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    QApplication app(argc, argv);
    // Text that is not a number reads as 0 and is raised to one round.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const bool mailStack = !qEnvironmentVariableIsEmpty("KESTRIN_MAILSTACK_DIR");

    LocalHttpServer http;
    // Every HTTP source hands out this same configuration, whatever the domain asked for; only the
    // time to reach it differs.
    const QByteArray config = clientConfig("imap.all.test", 993, "SSL", "smtp.all.test", 465, "SSL");
    for (const char* d : {"all.test", "host.test"})
        http.serve(QStringLiteral("/host/%1/mail/config-v1.1.xml").arg(QLatin1String(d)), config);
    for (const char* d : {"all.test", "wellknown.test"})
        http.serve(QStringLiteral("/domain/%1/.well-known/autoconfig/mail/config-v1.1.xml").arg(QLatin1String(d)),
                   config);
    // mailhost.example is the domain of the MX host given to mx.test below, so that address gets
    // its settings by way of its mail exchanger.
    for (const char* d : {"all.test", "isp.test", "mailhost.example"})
        http.serve(QStringLiteral("/ispdb/%1").arg(QLatin1String(d)), config);
    QJsonArray zone;
    for (const char* d : {"all.test", "srv.test"}) {
        const QString domain = QLatin1String(d);
        zone.append(srvRecord("_imaps._tcp." + domain, 993, "imap." + domain));
        zone.append(srvRecord("_submissions._tcp." + domain, 465, "smtp." + domain));
    }
    for (const char* d : {"all.test", "mx.test"})
        zone.append(mxRecord(QLatin1String(d), "aspmx.l.mailhost.example"));
    // probe.test has address records and nothing else, which leaves guessing the usual host names
    // as the way to find it.
    for (const char* d : {"all.test", "probe.test"}) {
        zone.append(aRecord(QStringLiteral("imap.%1").arg(QLatin1String(d)), "127.0.0.1"));
        zone.append(aRecord(QStringLiteral("smtp.%1").arg(QLatin1String(d)), "127.0.0.1"));
    }
    LocalDnsServer dns(zone);
    if (!dns.running()) {
        std::fprintf(stderr, "%s\n", qPrintable(dns.why()));
        return 2;
    }

    // 1. The dialog, every source answering.
    {
        kestrin::settings::SettingsStore store;
        PasswordSource passwords;
        passwords.setUseKeyring(false);
        std::vector<double> left;
        std::vector<double> paused;
        for (int i = 0; i < rounds; ++i) {
            for (const bool pause : {false, true}) {
                // A new dialog for each measurement, so the IMAP field starts empty again; text
                // left from an earlier round would end the wait at once.
                MailAccountDialog dialog(store.mailAccount(), passwords);
                dialog.addressLookup()->setFinderSetup(setupFor(http, dns));
                dialog.show();
                auto* address = dialog.findChild<QLineEdit*>("mailAddress");
                auto* imap = dialog.findChild<QLineEdit*>("imapUrl");
                QTest::keyClicks(address, QStringLiteral("you%1@all.test").arg(i));
                // Started after the last key, so typing is not counted. Without Return, the time
                // includes the dialog's own typing pause.
                QElapsedTimer clock;
                clock.start();
                if (!pause)
                    QTest::keyClick(address, Qt::Key_Return);
                // A round that times out is reported but still recorded, so it shows up as a
                // largest time of about 15000 ms.
                if (!waitFor([imap] { return !imap->text().isEmpty(); }, 15000))
                    std::fprintf(stderr, "round %d: nothing shown: %s\n", i,
                                 qPrintable(dialog.addressLookup()->status()));
                (pause ? paused : left).push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
            }
        }
        report("dialog, all sources answer: Return to settings shown", left);
        report("dialog, all sources answer: last key to shown (typing pause)", paused);
    }

    // 2. One source at a time.
    {
        struct Source {
            const char* what;
            const char* address;
        };
        // Each domain is known to one source only: isp.test, for instance, is served under /ispdb
        // but has no provider page and no DNS record.
        const Source sources[] = {{"provider (autoconfig.<domain>)", "you@host.test"},
                                  {"provider (<domain>/.well-known)", "you@wellknown.test"},
                                  {"ISP database", "you@isp.test"},
                                  {"DNS SRV records", "you@srv.test"},
                                  {"configuration of the MX host's domain", "you@mx.test"},
                                  {"probe of the usual names (loopback mail servers)", "you@probe.test"}};
        for (const Source& s : sources) {
            std::vector<double> times;
            // Without the mail servers the probe's list stays empty, and report prints it as not
            // run.
            if (QByteArray(s.address) != "you@probe.test" || mailStack) {
                setup::SettingsFinder finder(setupFor(http, dns));
                for (int i = 0; i < rounds; ++i) {
                    const double ms = findOnce(finder, QString::fromLatin1(s.address));
                    if (ms < 0)
                        std::fprintf(stderr, "%s: nothing found\n", s.what);
                    // Failed rounds count too, with the time they took.
                    times.push_back(std::abs(ms));
                }
            }
            report(QByteArray("finder, ").append(s.what).constData(), times);
        }
    }

    // 3. Nothing answers, with the real time-outs.
    {
        LocalHttpServer silentHttp(true);
        LocalDnsServer silentDns({}, true);
        if (!silentDns.running()) {
            std::fprintf(stderr, "%s\n", qPrintable(silentDns.why()));
            return 2;
        }
        setup::FinderSetup s = setupFor(silentHttp, silentDns);
        s.probePorts.clear();
        setup::SettingsFinder finder(s);
        std::vector<double> times;
        // Three rounds at most, because each one waits out the real time-outs, up to findOnce's 30
        // s. Giving up is the expected result here, so the negative time is simply made positive.
        for (int i = 0; i < std::min(rounds, 3); ++i)
            times.push_back(std::abs(findOnce(finder, QStringLiteral("you%1@silent.test").arg(i))));
        report("finder, every source silent: time to give up", times);
    }
    return 0;
}
