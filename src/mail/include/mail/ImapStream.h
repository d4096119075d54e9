#pragma once
/// Streams under libetpan's IMAP parser.
///
/// libetpan 1.9.4 reads the end of a connection inside a literal as "nothing yet" and asks
/// again for ever: a server that hangs up in the middle of a message would spin the caller
/// at full speed. Every stream the game gives libetpan is wrapped so that the end of the
/// connection is reported as the error it is.

#include <string>

struct _mailstream;
struct _mailstream_low;

namespace kestrin::mail {

/// Wraps a low-level stream (plain or TLS) so that the end of the connection is an error.
/// Takes `inner`.
_mailstream_low* endReportingStream(_mailstream_low* inner);

/// Sets how long a read or write on the stream may wait, on a wrapped stream too.
void setStreamTimeout(_mailstream_low* stream, long seconds);

/// A stream that reads `input` and drops what is written to it: a server's answers without a
/// server, for the fuzz target and the parser's tests.
_mailstream* memoryStream(std::string input);

}  // namespace kestrin::mail
