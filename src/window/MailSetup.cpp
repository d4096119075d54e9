/*
 * Connects the game to a mail module that is loaded at the first call that needs it. MailSetup
 * hands the options a LazyMailService, whose overrides, except sessionId, go through real() to
 * stack(); that gets the module's factory from mailModuleEntry and keeps the MailStack it creates.
 * The account dialog uses the same stack, while runCheckMail calls its own entry in the module. If
 * the module cannot be loaded, stack() throws a MailError and runCheckMail returns 1.
 */
#include "window/MailSetup.h"

#include "mail/ui/MailStack.h"
#include "window/TheGame.h"
#include "window/TheOptions.h"

#include <hivekeep/Registry.h>

#include <QCoreApplication>
#include <QLibrary>
#include <QMessageBox>
#include <QTextStream>

namespace kestrin::window {
namespace {

using CreateMailStack = mail::MailStack* (*)(hivekeep::Registry*, QWidget*);
using RunCheckMail = int (*)(QTextStream*, QTextStream*);

// The mail module, loaded once and kept for the rest of the run; nullptr (with the reason)
// when it cannot be loaded.
QFunctionPointer mailModuleEntry(const char* name, QString* why)
{
    // Runs once per process: a failed load is not tried again, and later calls report the same
    // reason.
    static QLibrary* module = [] {
        // Beside the program in the build tree, under the library folder when installed.
        const QString here = QCoreApplication::applicationDirPath();
        auto* library = new QLibrary;
        // The first folder that loads wins; if both fail, errorString describes the second
        // attempt.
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
    // Also gives nullptr when the module has no such entry, so callers test the result before
    // using it.
    return module->resolve(name);
}

}  // namespace

/// The player's mail service, loading the mail module at its first use. Until then it is
/// signed off, as a service that has never signed on is.
class LazyMailService : public mail::MailService {
public:
    LazyMailService(hivekeep::Registry& settings, QWidget* parent) : m_settings(settings), m_parent(parent) {}

    // A failure leaves m_stack empty and throws, so every call that goes through real() can throw
    // a MailError.
    mail::MailStack& stack()
    {
        if (!m_stack) {
            QString why;
            // The cast checks nothing: CreateMailStack must match the function the module exports
            // under this name.
            auto create = reinterpret_cast<CreateMailStack>(mailModuleEntry(KESTRIN_CREATE_MAILSTACK, &why));
            if (!create)
                throw mail::MailError(mail::kGeneralFailure,
                                      "The mail support of Kestrin' could not be loaded: " + why.toStdString());
            m_stack.reset(create(&m_settings, m_parent));
        }
        return *m_stack;
    }
    // The cast lets the const getters load the module too.
    mail::MailService& real() const { return const_cast<LazyMailService*>(this)->stack().service(); }

    // Answers 0 before the first use, so asking for the session does not load the module.
    int32_t sessionId() const override { return m_stack ? m_stack->service().sessionId() : 0; }
    void signOn() override { real().signOn(); }
    void signOff() override { real().signOff(); }
    int32_t messagesSessionId() const override { return real().messagesSessionId(); }
    void setMessagesSessionId(int32_t id) override { real().setMessagesSessionId(id); }
    void compose() override { real().compose(); }
    void setSubject(const std::string& s) override { real().setSubject(s); }
    std::string subject() const override { return real().subject(); }
    void setNoteText(const std::string& t) override { real().setNoteText(t); }
    std::string noteText() const override { return real().noteText(); }
    void setRecipientAddress(const std::string& a) override { real().setRecipientAddress(a); }
    void setRecipientType(int16_t t) override { real().setRecipientType(t); }
    void resolveName() override { real().resolveName(); }
    void setAttachmentType(int16_t t) override { real().setAttachmentType(t); }
    void setAttachmentIndex(int32_t i) override { real().setAttachmentIndex(i); }
    void setAttachmentName(const std::string& n) override { real().setAttachmentName(n); }
    void setAttachmentPathName(const std::string& p) override { real().setAttachmentPathName(p); }
    std::string attachmentPathName() const override { return real().attachmentPathName(); }
    void setAttachmentPosition(int32_t p) override { real().setAttachmentPosition(p); }
    void send() override { real().send(); }
    void setFetchSubjectFilter(const std::string& t) override { real().setFetchSubjectFilter(t); }
    void fetch() override { real().fetch(); }
    int32_t messageCount() const override { return real().messageCount(); }
    void setMessageIndex(int32_t i) override { real().setMessageIndex(i); }
    int32_t messageIndex() const override { return real().messageIndex(); }
    void deleteMessage(int16_t w = 0) override { real().deleteMessage(w); }

private:
    hivekeep::Registry& m_settings;
    QWidget* m_parent;
    std::unique_ptr<mail::MailStack> m_stack;
};

// The service is built from *m_settings, so the class must declare m_settings before m_service; it
// is then also destroyed after it.
MailSetup::MailSetup(TheGame& game)
    : m_game(game),
      m_settings(std::make_unique<hivekeep::Registry>()),
      m_service(std::make_unique<LazyMailService>(*m_settings, &game))
{
    TheOptions& options = game.options();
    options.setMailService(m_service.get());
    QObject::connect(&options, &TheOptions::mailAccountRequested, &options,
                     [this] { showAccountDialog(); });
}

MailSetup::~MailSetup()
{
    // The options were given a plain pointer to the service, so it is taken back before the
    // service goes. The game must still exist at this point.
    m_game.options().setMailService(nullptr);
}

void MailSetup::showAccountDialog()
{
    // stack() may load the module here, so the catch covers a failed load as well as a MailError
    // from the dialog.
    try {
        m_service->stack().showAccountDialog(&m_game.options());
    } catch (const mail::MailError& e) {
        // The server's own words: shown as they are, never as markup.
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Mail account"), QString::fromStdString(e.description()),
                        QMessageBox::Ok, &m_game.options());
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }
}

int MailSetup::runCheckMail(QTextStream& out, QTextStream& err)
{
    QString why;
    auto run = reinterpret_cast<RunCheckMail>(mailModuleEntry(KESTRIN_RUN_CHECK_MAIL, &why));
    if (!run) {
        // The reason goes to err, and out stays untouched.
        err << "The mail support of Kestrin' could not be loaded: " << why << Qt::endl;
        return 1;
    }
    return run(&out, &err);
}

}  // namespace kestrin::window
