#include "mail/ui/CheckMail.h"

#include "mail/MailAccountService.h"
#include "mail/ui/AccountSettings.h"
#include "mail/ui/PasswordSource.h"

#include <hivekeep/Registry.h>

#include <QString>

#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace kestrin::mail {

namespace {

/// Asks on the terminal with echo off; nothing without a terminal.
std::optional<std::string> askOnTerminal(QTextStream& err, const std::string& user) {
    if (!isatty(STDIN_FILENO))
        return std::nullopt;
    err << "Password for " << QString::fromStdString(user) << ": " << Qt::flush;
    termios before{};
    tcgetattr(STDIN_FILENO, &before);
    termios quiet = before;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    std::string password;
    const bool got = static_cast<bool>(std::getline(std::cin, password));
    tcsetattr(STDIN_FILENO, TCSANOW, &before);
    err << "\n" << Qt::flush;
    if (!got)
        return std::nullopt;
    return password;
}

}  // namespace

int runCheckMail(QTextStream& out, QTextStream& err) {
    hivekeep::Registry registry;
    const AccountSettings s = loadAccountSettings(registry);
    if (!s.complete()) {
        err << "Mail is not set up: open the options, press \"Account...\" on the Send frame, and enter your address, "
               "the IMAP and SMTP servers and your user name.\n";
        return 2;
    }
    if (const std::string problem = accountSettingsProblem(s); !problem.empty()) {
        err << "The mail account cannot be used: " << QString::fromStdString(problem) << "\n";
        return 2;
    }
    PasswordSource passwords([&](const std::string& user, const std::string&) { return askOnTerminal(err, user); });
    const auto password = passwords.password(s.userName, hostOf(s.imapUrl), hostOf(s.smtpUrl));
    if (!password) {
        err << "Mail is not set up: no password for " << QString::fromStdString(s.userName)
            << " in the desktop keyring or ~/.netrc, and none could be asked for.\n";
        return 2;
    }
    out << "Account " << QString::fromStdString(s.address) << " (user " << QString::fromStdString(s.userName)
        << ", password from " << QString::fromStdString(passwords.lastSource()) << ")\n";
    const ServerCheck check = checkServers(s.account(*password));
    out << "IMAP " << QString::fromStdString(s.imapUrl) << ": ";
    if (check.imapOk)
        out << "OK, signed on; " << check.inboxSize << " messages in the inbox\n";
    else
        out << "FAILED: " << QString::fromStdString(check.imap) << "\n";
    out << "SMTP " << QString::fromStdString(s.smtpUrl) << ": ";
    if (check.smtpOk)
        out << "OK, signed on\n";
    else
        out << "FAILED: " << QString::fromStdString(check.smtp) << "\n";
    out << Qt::flush;
    return check.imapOk && check.smtpOk ? 0 : 1;
}

}  // namespace kestrin::mail
