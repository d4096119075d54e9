/*
 * Checks the mail account from a terminal: loads the saved settings, finds a password, signs on to
 * both servers and prints a result for each. The return value is 0 when both servers accept, 1
 * when either fails, and 2 when the check cannot start for want of usable settings or a password.
 * What stops the check beforehand goes to err; the results, failures included, go to out.
 */
#include "mail/ui/CheckMail.h"

#include "mail/MailAccountService.h"
#include "mail/ui/AccountSettings.h"
#include "mail/ui/PasswordSource.h"

#include <hivekeep/Registry.h>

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
    if (!isatty(STDIN_FILENO))
        return std::nullopt;
    err << tr("Password for %1: ").arg(text(user)) << Qt::flush;
    termios before{};
    // The old mode is kept whole, so that it can be put back after the read whether or not a line
    // came.
    tcgetattr(STDIN_FILENO, &before);
    termios quiet = before;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    std::string password;
    const bool got = static_cast<bool>(std::getline(std::cin, password));
    tcsetattr(STDIN_FILENO, TCSANOW, &before);
    // The Enter that ended the input was not echoed, so the line is ended here.
    err << "\n" << Qt::flush;
    // End of input means no answer; a bare Enter is an answer, the empty password.
    if (!got)
        return std::nullopt;
    return password;
}

}  // namespace

int runCheckMail(QTextStream& out, QTextStream& err)
{
    hivekeep::Registry registry;
    const AccountSettings s = loadAccountSettings(registry);
    if (!s.complete()) {
        err << tr(
            "Mail is not set up: open the options, press \"Account...\" on the Send frame, and enter your address, "
            "the IMAP and SMTP servers and your user name.\n");
        return 2;
    }
    if (const std::string problem = accountSettingsProblem(s); !problem.empty()) {
        err << tr("The mail account cannot be used: %1\n").arg(text(problem));
        return 2;
    }
    // Reached only after the keyring and ~/.netrc gave no password; the host is dropped because
    // the terminal prompt names just the user.
    PasswordSource passwords([&](const std::string& user, const std::string&) { return askOnTerminal(err, user); });
    const auto password = passwords.password(s.userName, hostOf(s.imapUrl), hostOf(s.smtpUrl));
    if (!password) {
        err << tr("Mail is not set up: no password for %1 in the desktop keyring or ~/.netrc, and none could be "
                  "asked for.\n")
                   .arg(text(s.userName));
        return 2;
    }
    out << tr("Account %1 (user %2, password from %3)\n")
               .arg(text(s.address), text(s.userName), text(passwords.lastSource()));
    const ServerCheck check = checkServers(s.account(*password));
    out << "IMAP " << text(s.imapUrl) << ": ";
    if (check.imapOk)
        out << tr("OK, signed on; %1 messages in the inbox\n").arg(check.inboxSize);
    else
        out << tr("FAILED: %1\n").arg(text(check.imap));
    out << "SMTP " << text(s.smtpUrl) << ": ";
    if (check.smtpOk)
        out << tr("OK, signed on\n");
    else
        out << tr("FAILED: %1\n").arg(text(check.smtp));
    out << Qt::flush;
    return check.imapOk && check.smtpOk ? 0 : 1;
}

}  // namespace kestrin::mail
