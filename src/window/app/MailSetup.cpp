#include "window/app/MailSetup.h"

#include "mail/ui/MailStack.h"
#include "window/app/ChallengeOffers.h"
#include "window/app/GameWindow.h"
#include "window/options/OptionsPane.h"
#include "session/ReplyScan.h"

#include <settings/SettingsStore.h>

#include <QCoreApplication>
#include <QLibrary>
#include <QMessageBox>
#include <QTextStream>

#include <atomic>

namespace kestrin::window {
namespace {

using CreateMailStack = mail::MailStack* (*)(settings::MailAccountStore*, QWidget*);
using RunCheckMail = int (*)(QTextStream*, QTextStream*);

// The mail module, loaded once and kept for the rest of the run; nullptr (with the reason)
// when it cannot be loaded.
QFunctionPointer mailModuleEntry(const char* name, QString* why)
{
    static QLibrary* module = [] {
        // Beside the program in the build tree, under the library folder when installed.
        const QString here = QCoreApplication::applicationDirPath();
        auto* library = new QLibrary;
        for (const QString& folder : {here, here + QStringLiteral("/" KESTRIN_MAILSTACK_INSTALL_DIR)}) {
            library->setFileName(folder + QStringLiteral("/" KESTRIN_MAILSTACK_MODULE));
            if (library->load())
                break;
        }
        return library;
    }();
    if (!module->isLoaded()) {
        if (why)
            *why = module->errorString();
        return nullptr;
    }
    return module->resolve(name);
}

}  // namespace

/// The player's mail service, loading the mail module at its first sign-on, which is readied on
/// the UI thread. Until then it is signed off, as a service that has never signed on is, and
/// refuses everything else.
class LazyMailService : public mail::MailService {
public:
    LazyMailService(settings::MailAccountStore& account, QWidget* parent) : m_account(account), m_parent(parent) {}

    /// The module's stack, loaded now if it is not yet: on the UI thread only.
    mail::MailStack& stack()
    {
        if (!m_owned) {
            QString why;
            auto create = reinterpret_cast<CreateMailStack>(mailModuleEntry(KESTRIN_CREATE_MAILSTACK, &why));
            if (!create)
                throw mail::MailError(mail::kGeneralFailure,
                                      "The mail support of Kestrin' could not be loaded: " + why.toStdString());
            m_owned.reset(create(&m_account, m_parent));
            m_stack = m_owned.get();
        }
        return *m_owned;
    }
    /// Whether the module is in use yet: before that nothing has signed on.
    bool loaded() const { return m_stack != nullptr; }

    int32_t sessionId() const override
    {
        mail::MailStack* stack = m_stack;
        return stack ? stack->service().sessionId() : 0;
    }
    std::function<void()> prepareSignOn() override { return stack().service().prepareSignOn(); }
    void signOn() override { real().signOn(); }
    void signOff() override
    {
        if (mail::MailStack* stack = m_stack)
            stack->service().signOff();
    }
    void sendGame(const std::string& to, const std::string& subject, const std::string& body,
                  const std::string& filePath) override
    {
        real().sendGame(to, subject, body, filePath);
    }
    std::vector<mail::Reply> findReplies(const std::string& startTime) override
    {
        return real().findReplies(startTime);
    }
    std::string fetchGameFile(const mail::Reply& reply) override { return real().fetchGameFile(reply); }
    void deleteReply(const mail::Reply& reply) override { real().deleteReply(reply); }
    std::vector<mail::FoundChallenge> findChallenges() override { return real().findChallenges(); }
    std::vector<mail::Reply> findDeclines(const std::string& startTime) override
    {
        return real().findDeclines(startTime);
    }

private:
    /// The module's service, on the runner's worker: the module is loaded on the UI thread only.
    mail::MailService& real()
    {
        mail::MailStack* stack = m_stack;
        if (!stack)
            throw mail::MailError(mail::kInvalidSession, "Not signed on to mail.");
        return stack->service();
    }

    settings::MailAccountStore& m_account;
    QWidget* m_parent;
    std::unique_ptr<mail::MailStack> m_owned;
    /// The same, for the worker's calls: set once, on the UI thread, before any of them.
    std::atomic<mail::MailStack*> m_stack{nullptr};
};

/// The mail module's one watch on the inbox (IMAP IDLE), which both the reply scan and the
/// challenges hear: it runs while either wants it, so that one stopping leaves it to the other.
class SharedInboxWatch {
public:
    SharedInboxWatch(LazyMailService& service, session::ReplyScan& scan, ChallengeOffers& challenges)
        : m_service(service), m_scan(scan), m_challenges(challenges)
    {}

    /// The reply scan wants it from the mailed move until the reply is in.
    void setWantedByScan(bool wanted)
    {
        m_scanWants = wanted;
        update();
    }
    /// The challenges want it from the first sign-on on.
    void setWantedByChallenges(bool wanted)
    {
        m_challengesWant = wanted;
        update();
    }

private:
    void update()
    {
        if (!m_scanWants && !m_challengesWant) {
            if (m_watch)
                m_watch->stop();
            return;
        }
        if (!m_watch) {
            if (!m_service.loaded())
                return;  // not signed on yet: the next start comes after the sign-on
            m_watch = m_service.stack().watchInbox([scan = &m_scan, challenges = &m_challenges] {
                scan->announceFromAnyThread();
                challenges->newMailFromAnyThread();
            });
        }
        m_watch->start();
    }

    LazyMailService& m_service;
    session::ReplyScan& m_scan;
    ChallengeOffers& m_challenges;
    bool m_scanWants = false;
    bool m_challengesWant = false;
    std::unique_ptr<mail::NewMailWatch> m_watch;
};

namespace {

/// The shared inbox watch as the reply scan's announcer of new mail.
class WatchAnnouncer final : public session::MailAnnouncer {
public:
    explicit WatchAnnouncer(SharedInboxWatch& watch) : m_watch(watch) {}

    void start() override { m_watch.setWantedByScan(true); }
    void stop() override { m_watch.setWantedByScan(false); }

private:
    SharedInboxWatch& m_watch;
};

}  // namespace

MailSetup::MailSetup(GameWindow& game)
    : m_game(game), m_service(std::make_unique<LazyMailService>(game.settingsStore().mailAccount(), &game))
{
    game.session().setMailService(m_service.get());
    OptionsPane& options = game.options();
    QObject::connect(&options, &OptionsPane::mailAccountRequested, &options, [this] { showAccountDialog(); });
    // KESTRIN_IMAP_IDLE=0 leaves the inbox to the 10-second scan alone: for a server whose
    // IDLE misbehaves, and for testing the scan without the push.
    if (qEnvironmentVariable("KESTRIN_IMAP_IDLE") == QLatin1String("0"))
        return;
    ChallengeOffers& challenges = game.challengeOffers();
    m_inbox = std::make_unique<SharedInboxWatch>(*m_service, game.replyScan(), challenges);
    game.replyScan().setMailAnnouncer(std::make_unique<WatchAnnouncer>(*m_inbox));
    challenges.setInboxPushed(true);
    // Once signed on, the idle program hears of new mail too, if it looks for challenges; the
    // sign-on may come before the looking starts or after it.
    mail::MailRunner* runner = game.session().mailRunner();
    const auto wantIfLooking = [this, &challenges, runner] {
        if (challenges.watch() && runner->sessionId() != 0)
            m_inbox->setWantedByChallenges(true);
    };
    QObject::connect(runner, &mail::MailRunner::signedOn, &challenges, wantIfLooking);
    QObject::connect(&challenges, &ChallengeOffers::lookingStarted, &challenges, wantIfLooking);
}

MailSetup::~MailSetup()
{
    m_game.replyScan().setMailAnnouncer(nullptr);
    // Its thread ends before the service and whatever it announces to go.
    m_inbox.reset();
    // The runner goes first: it may still be calling the service.
    m_game.session().setMailService(nullptr);
}

void MailSetup::showAccountDialog()
{
    try {
        m_service->stack().showAccountDialog(&m_game.options());
    } catch (const mail::MailError& e) {
        // The server's own words: shown as they are, never as markup.
        QMessageBox box(QMessageBox::Critical, QCoreApplication::translate("MailSetup", "Mail account"),
                        QString::fromStdString(e.description()), QMessageBox::Ok, &m_game.options());
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }
}

int MailSetup::runCheckMail(QTextStream& out, QTextStream& err)
{
    QString why;
    auto run = reinterpret_cast<RunCheckMail>(mailModuleEntry(KESTRIN_RUN_CHECK_MAIL, &why));
    if (!run) {
        err << "The mail support of Kestrin' could not be loaded: " << why << Qt::endl;
        return 1;
    }
    return run(&out, &err);
}

}  // namespace kestrin::window
