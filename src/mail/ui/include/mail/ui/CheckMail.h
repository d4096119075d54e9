#pragma once
/// `kestrin --check-mail`: signs on to the configured account without opening the game
/// window, prints what worked (SMTP, IMAP, inbox size) or what failed, in plain words.

#include <QTextStream>

namespace kestrin::mail {

/// 0 when both servers took the sign-on; 1 when one failed; 2 when mail is not set up.
int runCheckMail(QTextStream& out, QTextStream& err);

}  // namespace kestrin::mail
