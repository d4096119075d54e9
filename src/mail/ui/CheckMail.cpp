/*
 * Checks the stored mail account by signing on to its IMAP and SMTP servers and printing the
 * outcome of each. An account kept by the desktop gets its credentials there; any other needs
 * valid settings and a password from the password source, which may ask on the terminal. The
 * return value is 0 when both servers accept, 1 when at least one does not, and 2 when no sign-on
 * could be tried.
 */
#include "mail/ui/CheckMail.h"

#include "mail/MailAccountService.h"
#include "mail/ui/AccountSettings.h"
#include "mail/ui/PasswordSource.h"
#include "mail/desktop/DesktopAccount.h"

#include <settings/SettingsStore.h>

#include <QCoreApplication>
#include <QString>

#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace kestrin::mail {

namespace {

QString tr(const char* text) { return QCoreApplication::translate("CheckMail", text); }
QString text(const std::string& s) { return QString::fromStdString(s); }

/// Asks on the terminal with echo off; nothing without a terminal.
std::optional<std::string> askOnTerminal(QTextStream& err, const std::string& user)
{
    // With input from a pipe or file there is nobody to ask, and reading would take unrelated data
    // for the password.
    if (!isatty(STDIN_FILENO))
        return std::nullopt;
    err << tr("Password for %1: ").arg(text(user)) << Qt::flush;
    termios before{};
    tcgetattr(STDIN_FILENO, &before);
    termios quiet = before;
    // Only echo is switched off; line editing stays as it was, so Backspace still works and Enter
    // ends the input.
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    std::string password;
    const bool got = static_cast<bool>(std::getline(std::cin, password));
    // Restored before the result is looked at, so the terminal echoes again even when the input
    // ended without a line.
    tcsetattr(STDIN_FILENO, TCSANOW, &before);
    err << "\n" << Qt::flush;
    // End of input counts as no password, but a bare Enter gives an empty one, which is passed on.
    if (!got)
        return std::nullopt;
    return password;
}

/// Prints what signing on to each server gave; true when both worked.
bool report(QTextStream& out, const MailAccount& account, const ServerCheck& check)
{
    out << "IMAP " << text(account.imapUrl) << ": ";
    if (check.imapOk)
        out << tr("OK, signed on; %1 messages in the inbox\n").arg(check.inboxSize);
    else
        out << tr("FAILED: %1\n").arg(text(check.imap));
    out << "SMTP " << text(account.smtpUrl) << ": ";
    if (check.smtpOk)
        out << tr("OK, signed on\n");
    else
        out << tr("FAILED: %1\n").arg(text(check.smtp));
    out << Qt::flush;
    return check.imapOk && check.smtpOk;
}

/// The check of an account the desktop keeps: its kind, whether a secret could be had, and a
/// refused token renewed once, as a sign-on does.
int checkDesktopAccount(QTextStream& out, QTextStream& err, const AccountSettings& s)
{
    // Declared outside the try so the handler can tell how far things got: if the account was
    // found but its credentials could not be had, tokenBased is already set and the token line is
    // printed.
    DesktopAccount desktop;
    MailAccount account;
    try {
        desktop = findDesktopAccount(s.desktopAccount, s.timeoutSeconds);
        out << tr("Account %1: desktop account %2 (%3), signs on with %4\n")
                   .arg(text(desktop.address), text(desktop.id), text(desktop.providerName),
                        desktop.tokenBased ? tr("a token") : tr("a password"))
            << Qt::flush;
        // This looks the desktop account up again by itself; the look-up above serves the printed
        // line and the token decision.
        account = accountFromDesktop(s);
    } catch (const MailError& e) {
        if (desktop.tokenBased)
            out << tr("Token: none could be had from the desktop\n") << Qt::flush;
        err << tr("Mail is not set up: %1\n").arg(text(e.description()));
        return 2;
    }
    if (desktop.tokenBased)
        out << tr("Token: had from the desktop\n");
    ServerCheck check = checkServers(account);
    // Any failure on either server leads to the second try, not only a refused sign-on. A password
    // account gets none, since asking again would not renew anything.
    if (desktop.tokenBased && (!check.imapOk || !check.smtpOk)) {
        // Tokens expire: one more, once.
        try {
            // If this throws, account and check still hold the first attempt, and that is what
            // gets reported. Otherwise the new check replaces both results, including that of a
            // server that had accepted.
            account = accountFromDesktop(s);
            out << tr("Token: refused or failed; a fresh one was had from the desktop\n");
            check = checkServers(account);
        } catch (const MailError& e) {
            out << tr("Token: no fresh one could be had (%1)\n").arg(text(e.description()));
        }
    }
    return report(out, account, check) ? 0 : 1;
}

}  // namespace

int runCheckMail(QTextStream& out, QTextStream& err)
{
    settings::SettingsStore store;
    const AccountSettings s = loadAccountSettings(store.mailAccount());
    if (!s.complete()) {
        err << tr(
            "Mail is not set up: open the options, press \"Account...\" on the Send frame, and enter your address, "
            "the IMAP and SMTP servers and your user name.\n");
        return 2;
    }
    // Branches off before the checks below, which concern servers and a password entered by hand.
    if (s.fromDesktop())
        return checkDesktopAccount(out, err, s);
    if (const std::string problem = accountSettingsProblem(s); !problem.empty()) {
        err << tr("The mail account cannot be used: %1\n").arg(text(problem));
        return 2;
    }
    // The callback holds err by reference, which is fine because the source does not outlive this
    // function. Its second argument is not used.
    PasswordSource passwords([&](const std::string& user, const std::string&) { return askOnTerminal(err, user); });
    const auto password = passwords.password(s.userName, hostOf(s.imapUrl), hostOf(s.smtpUrl));
    if (!password) {
        err << tr("Mail is not set up: no password for %1 in the desktop keyring or ~/.netrc, and none could be "
                  "asked for.\n")
                   .arg(text(s.userName));
        return 2;
    }
    // lastSource() is read after password(), as it names where that password came from.
    out << tr("Account %1 (user %2, password from %3)\n")
               .arg(text(s.address), text(s.userName), text(passwords.lastSource()));
    const MailAccount account = s.account(*password);
    return report(out, account, checkServers(account)) ? 0 : 1;
}

}  // namespace kestrin::mail
