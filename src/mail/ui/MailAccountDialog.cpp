/*
 * Lets the player enter, test and save a mail account. The constructor fills the fields from the
 * stored settings, and fields() turns them back into one settings value for both Test and OK. A
 * test may first wait for the keyring, then checks the servers on a worker thread and reports
 * through showCheck(). OK saves the settings, then offers a typed password to the keyring and
 * closes once it is stored. m_waiting names the one step in progress; test() and accept() do
 * nothing until it is Nothing again.
 */
#include "mail/ui/MailAccountDialog.h"

#include "mail/MailAccountService.h"
#include "mail/ui/AccountSettings.h"
#include "mail/ui/DesktopAccountPicker.h"
#include "mail/ui/AddressLookup.h"
#include "mail/ui/Keyring.h"
#include "mail/ui/PasswordSource.h"

#include <QDialogButtonBox>
#include <QScrollArea>
#include <QFormLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

namespace kestrin::mail {

namespace {

// The edit has no parent yet; it gets one when the form layout holding it becomes part of the
// dialog's layout.
QLineEdit* field(const char* name, const std::string& text, const QString& hint)
{
    auto* edit = new QLineEdit(QString::fromStdString(text));
    edit->setObjectName(QString::fromLatin1(name));
    edit->setPlaceholderText(hint);
    return edit;
}

}  // namespace

// The returned function opens a modal prompt and blocks until it closes, so it belongs on the UI
// thread, and parent must outlive it. Cancel gives nullopt, while OK on an empty line gives an
// empty string, which PasswordSource counts as an answer.
std::function<std::optional<std::string>(const std::string&, const std::string&)> askWithDialog(QWidget* parent)
{
    return [parent](const std::string& user, const std::string& host) -> std::optional<std::string> {
        bool ok = false;
        const QString text = QInputDialog::getText(parent, QObject::tr("Mail password"),
                                                   QObject::tr("Password of %1 on %2 (kept until Kestrin' ends):")
                                                       .arg(QString::fromStdString(user), QString::fromStdString(host)),
                                                   QLineEdit::Password, QString(), &ok);
        if (!ok)
            return std::nullopt;
        return text.toStdString();
    };
}

MailAccountDialog::MailAccountDialog(settings::MailAccountStore& account, PasswordSource& passwords, QWidget* parent)
    : QDialog(parent), m_account(account), m_passwords(passwords)
{
    setWindowTitle(tr("Mail account"));
    const AccountSettings s = loadAccountSettings(account);
    // The CA file and the time-out have no field here. They are carried along so that fields()
    // hands them back and saving does not lose them.
    m_caFile = s.caFile;
    m_timeout = s.timeoutSeconds;
    m_address = field("mailAddress", s.address, tr("you@example.com"));
    m_imapUrl = field("imapUrl", s.imapUrl, tr("imaps://imap.example.com"));
    m_smtpUrl = field("smtpUrl", s.smtpUrl, tr("smtps://smtp.example.com"));
    m_userName = field("userName", s.userName, tr("often your mail address"));
    m_password = field("password", "", tr("from the keyring or ~/.netrc when empty"));
    m_password->setEchoMode(QLineEdit::Password);
    m_desktop = new DesktopAccountPicker(s.desktopAccount);
    connect(m_desktop, &DesktopAccountPicker::chosen, this, &MailAccountDialog::takeDesktopAccount);
    // textEdited comes from the player's typing only, not from setText() or clear(). That lets
    // takeDesktopAccount() fill these fields without undoing the choice just made, while typing in
    // one of them turns the entry back into a hand-made account.
    for (QLineEdit* edit : {m_address, m_imapUrl, m_smtpUrl, m_userName, m_password})
        connect(edit, &QLineEdit::textEdited, m_desktop, &DesktopAccountPicker::clearChoice);
    m_test = new QPushButton(tr("&Test"));
    m_test->setObjectName(QStringLiteral("testButton"));
    m_result = new QLabel;
    m_result->setObjectName(QStringLiteral("testResult"));
    m_result->setWordWrap(true);
    // Server replies and error texts are shown here, so characters such as "<" must appear as they
    // are and not be read as rich text.
    m_result->setTextFormat(Qt::PlainText);
    m_result->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* form = new QFormLayout;
    form->addRow(tr("Your mail address:"), m_address);
    form->addRow(tr("Incoming mail (IMAP):"), m_imapUrl);
    form->addRow(tr("Outgoing mail (SMTP):"), m_smtpUrl);
    form->addRow(tr("User name:"), m_userName);
    form->addRow(tr("Password:"), m_password);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->addButton(m_test, QDialogButtonBox::ActionRole);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &MailAccountDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &MailAccountDialog::reject);
    connect(m_test, &QPushButton::clicked, this, &MailAccountDialog::test);

    // The servers are looked up from the address; what is found is checked by a Test.
    m_lookup = new AddressLookup(m_address, m_imapUrl, m_smtpUrl, m_userName);
    connect(m_lookup, &AddressLookup::filled, this, [this] {
        // Without a typed password a test could end in a keyring request or a prompt the player
        // did not ask for, so the found servers are then only filled in.
        if (!m_password->text().isEmpty())
            test();
    });

    // A long answer of the servers scrolls within eight lines instead of squeezing the fields.
    m_resultArea = new QScrollArea;
    m_resultArea->setObjectName(QStringLiteral("testResultArea"));
    m_resultArea->setWidget(m_result);
    m_resultArea->setWidgetResizable(true);
    m_resultArea->setFrameShape(QFrame::NoFrame);
    m_resultArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With a line spacing of 17 pixels, for example, this allows 8 * 17 + 4 = 140 pixels.
    m_resultArea->setMaximumHeight(8 * fontMetrics().lineSpacing() + 4);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_desktop);
    layout->addLayout(form);
    layout->addWidget(m_lookup);
    layout->addWidget(m_resultArea);
    layout->addWidget(buttons);
    setMinimumWidth(420);
}

void MailAccountDialog::showResult(const QString& text)
{
    m_result->setText(text);
    m_resultArea->updateGeometry();
}

// White space around the entries is dropped, as pasted addresses often carry it. The password is
// not part of the settings and is read from its field untrimmed.
AccountSettings MailAccountDialog::fields() const
{
    AccountSettings s;
    s.address = m_address->text().trimmed().toStdString();
    s.imapUrl = m_imapUrl->text().trimmed().toStdString();
    s.smtpUrl = m_smtpUrl->text().trimmed().toStdString();
    s.userName = m_userName->text().trimmed().toStdString();
    s.caFile = m_caFile;
    s.timeoutSeconds = m_timeout;
    s.desktopAccount = m_desktop->chosenId();
    return s;
}

void MailAccountDialog::takeDesktopAccount(const DesktopAccount& account)
{
    // A look-up still running would fill its own servers over the account's.
    m_lookup->cancel();
    // Shown for the player to see; the sign-on reads them from the desktop again each time.
    m_address->setText(QString::fromStdString(account.address));
    m_imapUrl->setText(QString::fromStdString(account.imapUrl));
    m_smtpUrl->setText(QString::fromStdString(account.smtpUrl));
    m_userName->setText(QString::fromStdString(account.imapUserName));
    // An empty field also means that OK has no password to remember or store, so accept() closes
    // right after saving.
    m_password->clear();
    showResult(account.tokenBased ? tr("The desktop signs in to this account: Kestrin' asks it for a fresh "
                                       "token at each sign-on.")
                                  : tr("The desktop keeps this account's password: Kestrin' asks it at each "
                                       "sign-on."));
}

// A typed password wins. Otherwise PasswordSource tries its memory, the keyring, ~/.netrc and at
// last the prompt, so this can open a dialog and must run on the UI thread. No password at all
// becomes an empty string.
std::string MailAccountDialog::passwordFor(const AccountSettings& s)
{
    if (!m_password->text().isEmpty())
        return m_password->text().toStdString();
    return m_passwords.password(s.userName, hostOf(s.imapUrl), hostOf(s.smtpUrl)).value_or("");
}

QString MailAccountDialog::testResult() const { return m_result->text(); }

void MailAccountDialog::setWaiting(Waiting waiting)
{
    m_waiting = waiting;
    // Only Test and OK are switched off; Cancel keeps working during each wait.
    const bool idle = waiting == Waiting::Nothing;
    m_test->setEnabled(idle);
    m_ok->setEnabled(idle);
    switch (waiting) {
    case Waiting::Nothing:
        // This may run inside the call's own callback. whenAnswered() holds a reference of its own
        // while the callback runs, so the call is not destroyed under it.
        m_keyringCall.reset();
        break;
    case Waiting::KeyringRead:
        showResult(tr("Waiting for the desktop keyring to give the password. If it asks for its own "
                      "password in a window of its own, answer there."));
        break;
    case Waiting::KeyringStore:
        showResult(tr("Waiting for the desktop keyring to store the password. If it asks for its own "
                      "password in a window of its own, answer there. The account is saved: Cancel "
                      "stops waiting, and the password is kept until Kestrin' ends."));
        break;
    case Waiting::Servers:
        showResult(tr("Signing on to both servers…"));
        break;
    }
    emit waitingChanged();
}

void MailAccountDialog::test()
{
    // The disabled button is not enough, because a finished look-up calls test() directly.
    if (m_waiting != Waiting::Nothing)
        return;
    const AccountSettings s = fields();
    if (const std::string problem = accountSettingsProblem(s); !problem.empty()) {
        showResult(QString::fromStdString(problem));
        return;
    }
    // The keyring is waited for here, without blocking, because password() gives up after two
    // seconds and would go on to ~/.netrc or the prompt while the player is still unlocking the
    // keyring.
    if (m_password->text().isEmpty() && m_passwords.useKeyring() && !s.fromDesktop()) {
        m_keyringCall = m_passwords.keyringRead(s.userName);
        if (!m_keyringCall->answer()) {
            setWaiting(Waiting::KeyringRead);
            // The settings are those from when the test began, even if fields are edited during
            // the wait. The password field is read only afterwards by passwordFor(), so one typed
            // meanwhile is used.
            m_keyringCall->whenAnswered(this, [this, s](const KeyringAnswer&) {
                setWaiting(Waiting::Nothing);
                testWith(s);
            });
            return;
        }
        // PasswordSource keeps its own reference to the call, so password() still finds the
        // answer.
        m_keyringCall.reset();
    }
    testWith(s);
}

void MailAccountDialog::testWith(const AccountSettings& s)
{
    // The password is fetched before the worker starts, since it may need a prompt. A desktop
    // account gets an empty MailAccount here and is read on the worker instead.
    const MailAccount account = s.fromDesktop() ? MailAccount{} : s.account(passwordFor(s));
    setWaiting(Waiting::Servers);
    // The check runs on a thread of its own and reports back here; a dialog closed meanwhile
    // hears nothing, and the thread ends with the servers' answers or their time-outs. A
    // desktop account is read from the desktop there too.
    auto check = std::make_shared<ServerCheck>();
    // The worker gets copies and the shared result, never the dialog, which may be gone before the
    // servers answer.
    QThread* worker = QThread::create([account, s, check] {
        try {
            *check = checkServers(s.fromDesktop() ? accountFromDesktop(s) : account);
        } catch (const MailError& e) {
            // Such an error ends the check as a whole, so its text is noted for both servers.
            check->imap = check->smtp = e.description();
        }
    });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    // The result is read only after the worker has finished, so it needs no lock. With the dialog
    // as receiver, the slot runs on the UI thread.
    connect(worker, &QThread::finished, this, [this, check] { showCheck(*check); });
    worker->start();
}

void MailAccountDialog::showCheck(const ServerCheck& check)
{
    setWaiting(Waiting::Nothing);
    QString text;
    if (check.imapOk)
        text += tr("Incoming mail (IMAP): signed on; %n message(s) in the inbox.", nullptr, check.inboxSize);
    else
        text += tr("Incoming mail (IMAP) failed: %1").arg(QString::fromStdString(check.imap));
    text += QLatin1Char('\n');
    if (check.smtpOk)
        text += tr("Outgoing mail (SMTP): signed on.");
    else
        text += tr("Outgoing mail (SMTP) failed: %1").arg(QString::fromStdString(check.smtp));
    showResult(text);
    // The look-up learns the outcome too; accept() asks its unchecked() before saving.
    m_lookup->tested(check);
}

void MailAccountDialog::accept()
{
    if (m_waiting != Waiting::Nothing)
        return;
    const AccountSettings s = fields();
    if (const std::string problem = accountSettingsProblem(s); !problem.empty()) {
        showResult(QString::fromStdString(problem));
        return;
    }
    m_lookup->cancel();
    if (m_lookup->unchecked()) {
        showResult(tr("The servers found from your address have not been checked yet: enter your password "
                      "and press Test, then OK."));
        return;
    }
    // Saved before the keyring is involved, so cancelling that wait later does not take the
    // account back.
    saveAccountSettings(m_account, s);
    const std::string password = m_password->text().toStdString();
    // The second case is OK pressed again after the keyring refused. If "abc" was refused, OK with
    // "abc" closes the dialog, while "abd" is offered to the keyring as a new password.
    if (password.empty() || password == m_notStored) {
        QDialog::accept();
        return;
    }
    // PasswordSource looks in its memory first, so sign-ons in this run have the password whatever
    // the keyring answers.
    m_passwords.remember(s.userName, password);
    if (!m_passwords.useKeyring()) {
        QDialog::accept();
        return;
    }
    // The keyring may ask the player first and answer in minutes: the dialog stays, says so,
    // and closes when the answer comes. Closed before that, it leaves the keyring to finish.
    m_keyringCall = KeyringCall::store(s.userName, password);
    // m_keyringCall has to stay set during the wait: whenAnswered() refers to the call only
    // weakly, and the keyring job lets go of it once it has answered.
    setWaiting(Waiting::KeyringStore);
    m_keyringCall->whenAnswered(this, [this, password](const KeyringAnswer& answer) { stored(answer, password); });
}

void MailAccountDialog::stored(const KeyringAnswer& answer, const std::string& password)
{
    setWaiting(Waiting::Nothing);
    if (answer.ok) {
        // The base class is called directly, as this class's accept() would check and save
        // everything again.
        QDialog::accept();
        return;
    }
    // Kept for this run only; the player learns how to keep it, and OK closes the dialog.
    m_notStored = password;
    // KeyringCall leaves the reason empty when the keyring reports a missing entry, hence the
    // substitute text.
    showResult(tr("The password is kept until Kestrin' ends: the desktop keyring did not take it (%1). "
                  "To keep it, add it to ~/.netrc, or press OK to go on without.")
                   .arg(QString::fromStdString(answer.why.empty() ? "no reason given" : answer.why)));
}

}  // namespace kestrin::mail
