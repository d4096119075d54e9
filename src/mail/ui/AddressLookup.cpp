/*
 * Watches an address field and fills the server and user name fields next to it with what a
 * background search finds. A typing pause or leaving the field starts the search, and its outcome
 * comes back through the finder's signals to a status line. Fields the player has typed in are
 * remembered and left alone. Found servers count as unchecked until a test signs on to both, so
 * the owner has to pass each test's result to tested().
 */
#include "mail/ui/AddressLookup.h"

#include "mail/MailAccountService.h"
#include "mail/MailService.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

namespace kestrin::mail {

namespace {

/// A typing pause this long starts a look-up.
constexpr int kTypingPauseMs = 700;

}  // namespace

AddressLookup::AddressLookup(QLineEdit* address, QLineEdit* imapUrl, QLineEdit* smtpUrl, QLineEdit* userName,
                             QWidget* parent)
    : QWidget(parent), m_address(address), m_imapUrl(imapUrl), m_smtpUrl(smtpUrl), m_userName(userName),
      m_pause(new QTimer(this)), m_status(new QLabel), m_cancel(new QPushButton(tr("Stop looking"))),
      m_help(new QPushButton(tr("Open the provider's help page")))
{
    setObjectName(QStringLiteral("addressLookup"));
    m_status->setObjectName(QStringLiteral("addressLookupStatus"));
    m_status->setWordWrap(true);
    m_status->setTextFormat(Qt::PlainText);  // the provider's words are never markup
    m_cancel->setObjectName(QStringLiteral("addressLookupCancel"));
    m_help->setObjectName(QStringLiteral("providerHelp"));
    m_cancel->hide();
    m_help->hide();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_status, 1);
    row->addWidget(m_cancel);
    row->addWidget(m_help);

    // Each edit restarts this timer, so a look-up starts only after the last keystroke. An address
    // that is still incomplete by then is passed over silently; its problem is shown when the
    // field is left.
    m_pause->setSingleShot(true);
    m_pause->setInterval(kTypingPauseMs);
    connect(m_pause, &QTimer::timeout, this, [this] {
        if (setup::SettingsFinder::addressProblem(m_address->text()).isEmpty())
            lookUp();
    });
    // The address the dialog opened with is the player's saved account: looked up only once changed.
    m_lookedUp = m_address->text().trimmed();
    connect(m_address, &QLineEdit::textEdited, this, &AddressLookup::addressEdited);
    connect(m_address, &QLineEdit::editingFinished, this, &AddressLookup::addressLeft);
    // textEdited comes from typing, not from setText(), so the values fill() writes never mark a
    // field as the player's own.
    for (QLineEdit* field : {m_imapUrl, m_smtpUrl, m_userName})
        connect(field, &QLineEdit::textEdited, this, [this, field] { m_handEdited.insert(field); });
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        cancel();
        setStatus(tr("Stopped looking: enter the servers by hand, or change the address to look again."));
    });
    connect(m_help, &QPushButton::clicked, this, [this] {
        if (!m_helpUrl.isEmpty())
            QDesktopServices::openUrl(QUrl(m_helpUrl));
    });
    // Creates the finder. running() and cancel() use m_finder without a null test, so this has to
    // happen before the constructor ends.
    setFinderSetup({});
}

void AddressLookup::setFinderSetup(const setup::FinderSetup& finderSetup)
{
    // The constructor's call finds nothing to replace. Later calls stop the search and hide the
    // stop button first, because a deleted finder sends no signal that would do it.
    if (m_finder) {
        cancel();
        delete m_finder;
    }
    m_finder = new setup::SettingsFinder(finderSetup, this);
    connect(m_finder, &setup::SettingsFinder::found, this,
            [this](const setup::FoundServers& s, setup::FoundSource, const QString& words) { found(s, words); });
    connect(m_finder, &setup::SettingsFinder::failed, this, &AddressLookup::failed);
    connect(m_finder, &setup::SettingsFinder::progress, this, &AddressLookup::setStatus);
}

void AddressLookup::addressEdited()
{
    // What is found for the old address must not land in the fields any more.
    if (running()) {
        cancel();
        // Forgetting the address lets the same one be looked up again: after a letter is deleted
        // and retyped during a search, lookUp() would otherwise take it as already done and
        // return.
        m_lookedUp.clear();
        setStatus({});
    }
    m_pause->start();
}

// Runs on Enter or loss of focus, which can happen repeatedly without a change, hence the
// comparison with the address last dealt with.
void AddressLookup::addressLeft()
{
    if (m_address->text().trimmed() == m_lookedUp)
        return;
    if (const QString problem = setup::SettingsFinder::addressProblem(m_address->text()); !problem.isEmpty()) {
        m_pause->stop();
        // A faulty address is remembered too, so leaving the field again does not set the same
        // message over a newer status.
        m_lookedUp = m_address->text().trimmed();
        setStatus(problem);
        return;
    }
    lookUp();
}

void AddressLookup::lookUp()
{
    m_pause->stop();
    const QString address = m_address->text().trimmed();
    if (address == m_lookedUp && !running())
        return;
    // Servers typed by hand are the player's: there is nothing left to look up.
    if (m_handEdited.contains(m_imapUrl) && m_handEdited.contains(m_smtpUrl))
        return;
    // Set only once a search really starts; the returns above leave the earlier address in place.
    m_lookedUp = address;
    m_helpUrl.clear();
    m_help->hide();
    m_cancel->show();
    m_finder->find(address);
}

// The finder sends no signal after a cancel, so the button is hidden here rather than in found()
// or failed().
void AddressLookup::cancel()
{
    m_pause->stop();
    m_finder->cancel();
    m_cancel->hide();
}

bool AddressLookup::running() const { return m_finder->running(); }

QString AddressLookup::status() const { return m_status->text(); }

bool AddressLookup::unchecked() const
{
    return (!m_foundImap.isEmpty() && m_imapUrl->text().trimmed() == m_foundImap) ||
           (!m_foundSmtp.isEmpty() && m_smtpUrl->text().trimmed() == m_foundSmtp);
}

void AddressLookup::found(const setup::FoundServers& s, const QString& words)
{
    m_cancel->hide();
    fill(m_imapUrl, s.imapUrl);
    fill(m_smtpUrl, s.smtpUrl);
    fill(m_userName, s.userName);
    // A server the player typed is not recorded as found, so unchecked() does not report it even
    // when the search found another one.
    m_foundImap = m_handEdited.contains(m_imapUrl) ? QString() : s.imapUrl;
    m_foundSmtp = m_handEdited.contains(m_smtpUrl) ? QString() : s.smtpUrl;
    QString text = words + QLatin1Char('.');
    // The token-only case is asked first because its advice is firmer: the usual password cannot
    // work there, whereas in the second case it merely may be refused.
    if (s.tokenOnly())
        text += QLatin1Char(' ') +
                tr("This provider signs mail programs in through its own web page (OAuth 2), which Kestrin' cannot "
                   "do: make an app password at the provider and enter it as the password.");
    else if (s.needsMoreThanPassword())
        text += QLatin1Char(' ') + tr("Your provider may want an app password, or mail access switched on first, "
                                      "rather than your usual password.");
    if (!s.instructions.isEmpty())
        text += QLatin1Char(' ') + s.instructions;
    text += QLatin1Char(' ') + tr("Enter your password and press Test to check them.");
    setStatus(text);
    offerHelp(s.helpUrl);
    emit filled();
}

void AddressLookup::failed(const QString& reason)
{
    m_cancel->hide();
    setStatus(reason);
}

void AddressLookup::fill(QLineEdit* field, const QString& text)
{
    if (!m_handEdited.contains(field))
        field->setText(text);
}

// The stored URL serves both the button's click and the hint in tested(). Another scheme or an
// empty URL clears it and hides the button.
void AddressLookup::offerHelp(const QString& url)
{
    // Only pages over HTTPS are opened; the finder gives nothing else.
    m_helpUrl = QUrl(url).scheme() == QLatin1String("https") ? url : QString();
    m_help->setVisible(!m_helpUrl.isEmpty());
}

// Takes the result of a sign-on test. Success on both servers ends the unchecked state; with IMAP
// accepted and the SMTP password refused, the found URLs stay unchecked and the password advice
// appears.
void AddressLookup::tested(const ServerCheck& check)
{
    if (check.imapOk && check.smtpOk) {
        m_foundImap.clear();
        m_foundSmtp.clear();
        return;
    }
    // Other failures, such as an unreachable server, say nothing about the password, so the status
    // stays as it was.
    if (check.imapError != kLoginFailed && check.smtpError != kLoginFailed)
        return;
    QString text = tr("The server refused the password. If it is right, your provider may want an app password "
                      "for mail programs (made in its account settings), or mail access switched on first.");
    if (!m_helpUrl.isEmpty())
        text += QLatin1Char(' ') + tr("Its help page says how.");
    setStatus(text);
    m_help->setVisible(!m_helpUrl.isEmpty());
}

void AddressLookup::setStatus(const QString& text) { m_status->setText(text); }

}  // namespace kestrin::mail
