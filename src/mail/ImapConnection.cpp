/*
 * Drives one IMAP connection through libetpan, from the name lookup to the goodbye, and turns its
 * return codes into MailError. open() resolves the host, connects, sets up TLS where the rules ask
 * for it, checks the certificate and signs in; the mailbox commands then work on the session it
 * leaves behind. Commands stamp m_commandStart before they talk to the server and pass their code
 * to check(), which calls fail() on trouble. A refused command leaves the session usable, while a
 * broken or unreadable stream ends it, after which commands throw until open() is called again.
 * cut() marks the connection as given up and shuts its socket down, which the waits in here
 * notice.
 */
#include "mail/ImapConnection.h"

#include "mail/ImapStream.h"
#include "mail/MailService.h"

#include <libetpan/libetpan.h>

#include <gnutls/gnutls.h>
#include <gnutls/x509.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace kestrin::mail {

namespace {

using Clock = std::chrono::steady_clock;

// Makes server text fit for one line of an error message: "Bye\r\n" becomes "Bye". The cast
// matters where char is signed, since bytes of UTF-8 text would otherwise count as negative and be
// blanked.
std::string withoutControls(std::string s)
{
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = ' ';
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// Decides whether fail() keeps the session. It leans on the order of libetpan's codes: the
// per-command failures start at MAILIMAP_ERROR_APPEND, with stream, parse and fatal errors below
// it; the three codes excluded here lie above it but are no answer from the server.
bool isRefusal(int rc)
{
    // libetpan's own codes for a command the server answered NO, and PROTOCOL for BAD.
    return rc == MAILIMAP_ERROR_PROTOCOL || (rc >= MAILIMAP_ERROR_APPEND && rc != MAILIMAP_ERROR_SSL &&
                                             rc != MAILIMAP_ERROR_INVAL && rc != MAILIMAP_ERROR_NEEDS_MORE_DATA);
}

bool isAddress(const std::string& host)
{
    in_addr v4{};
    in6_addr v6{};
    return inet_pton(AF_INET, host.c_str(), &v4) == 1 || inet_pton(AF_INET6, host.c_str(), &v6) == 1;
}

// Takes the brackets off an IPv6 literal, so "[::1]" becomes "::1", the form that getaddrinfo,
// inet_pton and the certificate check expect. Other names pass unchanged.
std::string bare(std::string host)
{
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    return host;
}

/// libetpan's containers, freed on every way out.
template <typename T, void (*Free)(T*)>
struct Owned {
    T* p = nullptr;
    explicit Owned(T* value = nullptr) : p(value) {}
    ~Owned()
    {
        if (p)
            Free(p);
    }
    // A copy would free the same list twice.
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    T* release() { return std::exchange(p, nullptr); }
};
void freeFetchList(clist* l) { mailimap_fetch_list_free(l); }
void freeSearchResult(clist* l) { mailimap_search_result_free(l); }

// Builds a libetpan set that the caller owns, or that the search key it is put into owns. The
// range {5, UINT32_MAX} becomes 5:*. In IMAP such an open range also matches the highest UID in
// the mailbox, even when that is below 5.
mailimap_set* setOf(const UidRanges& ranges)
{
    mailimap_set* set = mailimap_set_new_empty();
    for (const auto& [lo, hi] : ranges)
        mailimap_set_add_interval(set, lo, hi == UINT32_MAX ? 0 : hi);  // 0 is "*" to libetpan
    return set;
}

}  // namespace

// The resolver used when the options bring none. It blocks for as long as the system's lookup
// takes, and reports a failed lookup as an empty list.
std::vector<ResolvedAddress> systemResolve(const std::string& host, int port)
{
    addrinfo hints{};
    // With the socket type fixed, getaddrinfo lists an address once instead of once for each kind
    // of socket.
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_family = AF_UNSPEC;
    addrinfo* found = nullptr;
    std::vector<ResolvedAddress> out;
    if (::getaddrinfo(bare(host).c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
        return out;
    for (addrinfo* a = found; a; a = a->ai_next) {
        ResolvedAddress r;
        // Copied out, because the list and the addresses in it go with freeaddrinfo.
        std::memcpy(&r.address, a->ai_addr, a->ai_addrlen);
        r.length = a->ai_addrlen;
        out.push_back(r);
    }
    ::freeaddrinfo(found);
    return out;
}

ImapConnection::ImapConnection(MailAccount account, Options options)
    : m_account(std::move(account)), m_options(std::move(options))
{
    // GnuTLS and libetpan write without MSG_NOSIGNAL: a server that hung up must make a write
    // fail, not end the program.
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction current {};
        // Only the default action is replaced, so a SIGPIPE handler the program has installed
        // stays in force.
        if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
            ::signal(SIGPIPE, SIG_IGN);
    });
}

ImapConnection::~ImapConnection() { close(); }

std::string ImapConnection::describe(const std::string& what) const { return "IMAP server " + m_host + ": " + what; }

// Ends the session without a goodbye and may be called when there is none. Callers that still need
// text from the session, such as the server's last line, must copy it first.
void ImapConnection::dropSession()
{
    if (!m_session)
        return;
    // The descriptor is withdrawn before the stream closes it; a later cut() then finds -1 and not
    // a number the system may have given to another file.
    if (const int fd = m_socket.exchange(-1); fd >= 0)
        ::shutdown(fd, SHUT_RDWR);
    // mailimap_free would send LOGOUT first: the stream goes without a word.
    if (m_session->imap_stream) {
        mailstream_close(m_session->imap_stream);
        // With the stream gone, mailimap_free has nothing left to send its LOGOUT on.
        m_session->imap_stream = nullptr;
    }
    mailimap_free(m_session);
    m_session = nullptr;
    m_selected.clear();
}

// Says LOGOUT only on a connection that was not cut, and ignores the answer. Calling it twice does
// no harm; open() and openOn() use it to clear away an earlier session.
void ImapConnection::close()
{
    if (!m_session)
        return;
    if (!m_cut && m_session->imap_stream) {
        // A goodbye, but never a long wait for its answer.
        setStreamTimeout(mailstream_get_low(m_session->imap_stream), 1);
        mailimap_logout(m_session);
    }
    dropSession();
}

void ImapConnection::setTimeout(int seconds)
{
    if (m_session && m_session->imap_stream)
        setStreamTimeout(mailstream_get_low(m_session->imap_stream), std::max(1, seconds));
}

// Meant to end a wait that is going on elsewhere: shutdown wakes a blocked read or write but
// leaves the descriptor to its owner, who still closes it. The flag is set before the socket is
// read, an order connectSocket() relies on.
void ImapConnection::cut()
{
    m_cut = true;
    if (const int fd = m_socket.load(); fd >= 0)
        ::shutdown(fd, SHUT_RDWR);
}

// Does not return: each path throws. A refusal keeps the session, since the server answered
// properly and the next command can follow; anything else drops it. `what` names the command
// inside the error text.
void ImapConnection::fail(int rc, const std::string& what)
{
    m_refused = isRefusal(rc);
    if (m_refused) {
        // Copied into a string of its own, as the response belongs to the session; at most 200
        // characters of it reach the message.
        std::string said = m_session && m_session->imap_response ? m_session->imap_response : "";
        std::string text = describe(what + " was refused");
        if (!said.empty())
            text += ". The server said: \"" + withoutControls(said.substr(0, 200)) + "\"";
        // A refused login has its own error number, so callers can tell wrong credentials from
        // other refusals.
        if (rc == MAILIMAP_ERROR_LOGIN)
            throw MailError(kLoginFailed, describe("the user name or password was refused"));
        throw MailError(kGeneralFailure, text);
    }
    // Measured before dropSession(), so the time spent on closing does not count.
    const auto took = Clock::now() - m_commandStart;
    dropSession();
    if (m_cut)
        throw MailError(kGeneralFailure, describe("the connection was closed"));
    const int seconds = std::max(1, m_account.timeoutSeconds);
    // libetpan gives the same stream error for a timeout and a broken connection, so the elapsed
    // time decides. With a limit of 30 seconds, a failure after 29.7 seconds or more is reported
    // as no answer, an earlier one as a broken connection. This holds only if m_commandStart was
    // set just before the command.
    if (rc == MAILIMAP_ERROR_STREAM && took >= std::chrono::seconds(seconds) - std::chrono::milliseconds(300))
        throw MailError(kGeneralFailure,
                        describe("did not answer " + what + " within " + std::to_string(seconds) + " seconds"));
    if (rc == MAILIMAP_ERROR_PARSE)
        throw MailError(kGeneralFailure, describe("its answer to " + what +
                                                  " could not be read; the connection "
                                                  "was closed"));
    if (rc == MAILIMAP_ERROR_FATAL)
        throw MailError(kGeneralFailure, describe("the server ended the connection during " + what));
    throw MailError(kGeneralFailure, describe("the connection broke off during " + what));
}

// The common end of a command. Success clears the refusal of an earlier one and marks the
// connection as used; failure leaves through fail(). Whatever the caller has allocated must be
// freed or owned before this call, because it may throw.
void ImapConnection::check(int rc, const std::string& what)
{
    if (rc != MAILIMAP_NO_ERROR)
        fail(rc, what);
    m_refused = false;
    m_used = true;
}

// Returns a connected, blocking socket that is also published in m_socket for cut(), or throws.
// The deadline covers the lookup and all addresses together, not each of them.
int ImapConnection::connectSocket(const ServerUrl& server, Clock::time_point deadline)
{
    const int seconds = std::max(1, m_account.timeoutSeconds);
    // The name is looked up on a thread of its own, which is left behind when the time runs
    // out or the connection is cut: a stalled resolver can hold neither the caller nor stop().
    struct Lookup {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        std::vector<ResolvedAddress> addresses;
    };
    // Shared with the thread, so the lookup's state outlives this call when the wait is given up;
    // host and port are copied into the thread for the same reason.
    auto lookup = std::make_shared<Lookup>();
    Resolver resolve = m_options.resolve ? m_options.resolve : Resolver(&systemResolve);
    std::thread([lookup, resolve, host = server.host, port = server.port] {
        auto found = resolve(host, port);
        std::lock_guard lock(lookup->mutex);
        lookup->addresses = std::move(found);
        lookup->finished = true;
        lookup->done.notify_all();
    }).detach();
    std::vector<ResolvedAddress> addresses;
    {
        std::unique_lock lock(lookup->mutex);
        // cut() does not signal this condition, so the wait wakes every 50 ms to look at the flag
        // and the clock.
        while (!lookup->finished && !m_cut && Clock::now() < deadline)
            lookup->done.wait_for(lock, std::chrono::milliseconds(50));
        if (m_cut)
            throw MailError(kGeneralFailure, describe("the connection was closed"));
        // An answer that arrived just as time ran out is still used; only a missing one counts as
        // a timeout.
        if (!lookup->finished)
            throw MailError(kGeneralFailure,
                            describe("its name could not be looked up within " + std::to_string(seconds) + " seconds"));
        addresses = std::move(lookup->addresses);
    }
    if (addresses.empty())
        throw MailError(kGeneralFailure, describe("cannot be reached (its name is not known)"));

    // Tells the two final error texts apart; it turns to "timeout" once the deadline passes during
    // a connect.
    std::string why = "refused";
    for (const auto& a : addresses) {
        // Non-blocking, so that connect() returns at once and the wait below stays under the
        // deadline and cut(). An address family the system does not support is passed over.
        const int fd = ::socket(a.address.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0)
            continue;
        // Stored before the flag is read, the mirror of cut(), which sets the flag before it reads
        // the socket: whichever comes first, one side notices the other.
        m_socket = fd;
        if (m_cut)
            ::shutdown(fd, SHUT_RDWR);
        int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&a.address), a.length);
        if (rc != 0 && errno == EINPROGRESS) {
            for (;;) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
                if (left.count() <= 0 || m_cut)
                    break;
                pollfd p{fd, POLLOUT, 0};
                // At most 50 ms at a time, so a cut() is seen soon; with 20 ms left before the
                // deadline, it waits only those 20.
                const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 50)));
                if (ready > 0) {
                    // A writable socket only means that the attempt is over. SO_ERROR tells how it
                    // ended: 0 is connected, while a code such as ECONNREFUSED sends the loop on
                    // to the next address.
                    int err = 0;
                    socklen_t len = sizeof err;
                    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
                    rc = err == 0 ? 0 : -1;
                    errno = err;
                    break;
                }
            }
            // errno still holds connect()'s EINPROGRESS when the wait ended without a result,
            // which marks a timeout.
            if (rc != 0 && (errno == EINPROGRESS || errno == 0))
                why = "timeout";
        }
        if (rc == 0) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            return fd;
        }
        // Withdrawn before close(), so cut() cannot reach a number that has been given out again.
        m_socket = -1;
        ::close(fd);
        if (m_cut)
            throw MailError(kGeneralFailure, describe("the connection was closed"));
        // The shared deadline has passed, so no time is left for further addresses.
        if (why == "timeout")
            break;
    }
    if (why == "timeout")
        throw MailError(kGeneralFailure,
                        describe("did not accept the connection within " + std::to_string(seconds) + " seconds"));
    throw MailError(kGeneralFailure, describe("cannot be reached (the connection was refused)"));
}

// Checks the server's certificate chain and host name after a handshake, which by itself does not
// settle whom we are talking to. The session must already hold the TLS stream. On any doubt it
// drops the session and throws kTlsFailure, so a return means the checks passed.
void ImapConnection::verifyPeer(const ServerUrl& server)
{
    carray* chain = mailstream_get_certificate_chain(m_session->imap_stream);
    if (!chain || carray_count(chain) == 0) {
        if (chain)
            mailstream_certificate_chain_free(chain);
        dropSession();
        throw MailError(kTlsFailure, describe("a secure (TLS) connection could not be made (no certificate)"));
    }
    std::vector<gnutls_x509_crt_t> certs;
    // Certificates that cannot be parsed are left out and released here; those kept are freed
    // after the check.
    for (unsigned i = 0; i < carray_count(chain); ++i) {
        auto* der = static_cast<MMAPString*>(carray_get(chain, i));
        gnutls_x509_crt_t crt = nullptr;
        gnutls_datum_t datum{reinterpret_cast<unsigned char*>(der->str), static_cast<unsigned>(der->len)};
        if (gnutls_x509_crt_init(&crt) == 0 && gnutls_x509_crt_import(crt, &datum, GNUTLS_X509_FMT_DER) == 0)
            certs.push_back(crt);
        else if (crt)
            gnutls_x509_crt_deinit(crt);
    }
    mailstream_certificate_chain_free(chain);

    std::string problem;
    gnutls_x509_trust_list_t trust = nullptr;
    gnutls_x509_trust_list_init(&trust, 0);
    // The account's own CA file replaces the system's trusted certificates and does not add to
    // them. The result is the number of certificates loaded, so 0 is as much a failure as a
    // negative error code.
    const int added = m_account.caFile.empty()
                          ? gnutls_x509_trust_list_add_system_trust(trust, 0, 0)
                          : gnutls_x509_trust_list_add_trust_file(trust, m_account.caFile.c_str(), nullptr,
                                                                  GNUTLS_X509_FMT_PEM, 0, 0);
    if (added <= 0) {
        problem = m_account.caFile.empty() ? "the system has no trusted certificates"
                                           : "the CA file \"" + m_account.caFile + "\" holds no usable certificate";
    } else if (certs.empty()) {
        problem = "its certificate cannot be read";
    } else {
        unsigned status = 0;
        const int rc = gnutls_x509_trust_list_verify_crt(trust, certs.data(), static_cast<unsigned>(certs.size()), 0,
                                                         &status, nullptr);
        // Two different failures: a negative rc means the check could not be carried out, a
        // non-zero status means it was and the chain did not pass. Only the second has a status
        // GnuTLS can put into words.
        if (rc < 0 || status != 0) {
            gnutls_datum_t text{};
            if (rc >= 0 && gnutls_certificate_verification_status_print(status, GNUTLS_CRT_X509, &text, 0) == 0) {
                problem = reinterpret_cast<const char*>(text.data);
                gnutls_free(text.data);
            } else {
                problem = "its certificate chain cannot be checked";
            }
        } else if (!gnutls_x509_crt_check_hostname2(certs[0], bare(server.host).c_str(), 0)) {
            problem = "the certificate is not for \"" + server.host + "\"";
        }
    }
    // The 1 also releases the CA certificates loaded into the list. Everything is freed before the
    // throw below.
    gnutls_x509_trust_list_deinit(trust, 1);
    for (auto crt : certs)
        gnutls_x509_crt_deinit(crt);
    if (!problem.empty()) {
        dropSession();
        throw MailError(kTlsFailure, describe("its certificate is not trusted (" + withoutControls(problem) + ")"));
    }
}

namespace {

// Carries the host name through libetpan's untyped callback pointer. It must live until the
// handshake is over.
struct TlsName {
    std::string host;
};

// Called by libetpan during the TLS set-up to name the wanted host (SNI), which lets a server with
// several certificates pick the right one. SNI has no place for IP addresses, so those are left
// out.
void setServerName(mailstream_ssl_context* context, void* data)
{
    auto* name = static_cast<TlsName*>(data);
    if (!isAddress(name->host))
        mailstream_ssl_set_server_name(context, name->host.data());
}

}  // namespace

// Starts a new signed-in session, closing any earlier one and clearing an earlier cut(). The order
// is fixed: TLS, then the certificate, then the login, so neither password nor token goes out
// before the server has been checked. Only a loopback server may be used without TLS.
void ImapConnection::open()
{
    close();
    m_cut = false;
    m_used = false;
    const ServerUrl server = parseServerUrl(m_account.imapUrl, "imap");
    m_host = server.host;
    const int seconds = std::max(1, m_account.timeoutSeconds);
    // Plain text is left for one case: a loopback server without implicit TLS whose account does
    // not ask for STARTTLS there. Any other server must offer TLS.
    const bool tls = server.implicitTls || !server.loopback || m_account.startTlsOnLoopback;
    m_commandStart = Clock::now();
    const int fd = connectSocket(server, m_commandStart + std::chrono::seconds(seconds));

    // Used by both TLS paths below, the second of them after the greeting, so it lives as long as
    // the whole function.
    TlsName name{bare(server.host)};
    mailstream_low* low = server.implicitTls
                              ? mailstream_low_ssl_open_with_callback_timeout(fd, seconds, &setServerName, &name)
                              : mailstream_low_socket_open(fd);
    if (low)
        mailstream_low_set_timeout(low, seconds);
    // Only the stream is wrapped here; no IMAP session exists yet, so a failure closes the bare
    // socket itself.
    mailstream* stream = low ? mailstream_new(endReportingStream(low), 8192) : nullptr;
    if (!stream) {
        m_socket = -1;
        ::close(fd);
        if (server.implicitTls)
            throw MailError(kTlsFailure, describe("a secure (TLS) connection could not be made"));
        throw MailError(kGeneralFailure, describe("the connection could not be set up"));
    }
    m_session = mailimap_new(0, nullptr);
    mailimap_set_timeout(m_session, seconds);
    if (server.implicitTls) {
        // Checked before the greeting is even read: nothing goes to an unchecked server.
        m_session->imap_stream = stream;
        // The session holds the stream just for this call, so that a failed check can close it
        // through dropSession(). It is handed back afterwards because mailimap_connect installs it
        // itself.
        verifyPeer(server);
        m_session->imap_stream = nullptr;
    }
    m_commandStart = Clock::now();
    const int greeted = mailimap_connect(m_session, stream);
    // These two codes are what a good greeting returns here; it has no plain success code.
    if (greeted != MAILIMAP_NO_ERROR_AUTHENTICATED && greeted != MAILIMAP_NO_ERROR_NON_AUTHENTICATED) {
        std::string said;
        // Copied before dropSession() frees the session's buffer.
        if (m_session->imap_stream_buffer && m_session->imap_stream_buffer->len)
            said = std::string(m_session->imap_stream_buffer->str, m_session->imap_stream_buffer->len);
        // Text that is not IMAP points to a wrong port, for example one where an SMTP server
        // greets with a line starting "220". That is reported as an account setting to correct,
        // not as a network fault.
        if (greeted == MAILIMAP_ERROR_PARSE && !said.empty()) {
            dropSession();
            throw MailError(kBadAccount, describe("the port answers, but not as an IMAP server (it said \"" +
                                                  withoutControls(said.substr(0, 120)) +
                                                  "\"); check the port in the IMAP server address"));
        }
        if (greeted == MAILIMAP_ERROR_DONT_ACCEPT_CONNECTION) {
            dropSession();
            throw MailError(kGeneralFailure, describe("it does not take connections now"));
        }
        fail(greeted, "the greeting");
    }
    if (tls && !server.implicitTls) {
        refreshCapabilities();
        // There is no falling back to plain text: a server that must use TLS and does not offer it
        // is given up.
        if (!hasCapability("STARTTLS")) {
            dropSession();
            throw MailError(kTlsFailure, describe("a secure (TLS) connection could not be made (the server offers "
                                                  "no STARTTLS)"));
        }
        m_commandStart = Clock::now();
        const int rc = mailimap_starttls(m_session);
        if (rc != MAILIMAP_NO_ERROR) {
            // Read from rc for the error text only; the session ends either way, even after a
            // proper refusal, because going on would send the login unprotected.
            const bool refused = isRefusal(rc);
            dropSession();
            throw MailError(refused ? kTlsFailure : kGeneralFailure,
                            describe(refused ? "a secure (TLS) connection could not be made (STARTTLS was refused)"
                                             : "the connection broke off during STARTTLS"));
        }
        // The plain stream gives way to TLS over the same socket, wrapped like every stream.
        mailstream_low* plain = mailstream_get_low(m_session->imap_stream);
        mailstream_low* secure = mailstream_low_tls_open_with_callback_timeout(fd, seconds, &setServerName, &name);
        if (!secure) {
            dropSession();
            throw MailError(kTlsFailure, describe("a secure (TLS) connection could not be made"));
        }
        mailstream_low_set_timeout(secure, seconds);
        mailstream_low_free(plain);
        mailstream_set_low(m_session->imap_stream, endReportingStream(secure));
        // The same check as for implicit TLS, again before any credentials are sent.
        verifyPeer(server);
    }
    m_commandStart = Clock::now();
    if (m_account.accessToken.empty())
        check(mailimap_login(m_session, m_account.userName.c_str(), m_account.password.c_str()), "the login");
    else
        signOnWithToken();
    // What the server offers after the login may differ from its greeting.
    refreshCapabilities();
    m_used = false;  // a connection counts as kept only once it served a command of its caller
}

// Signs in with the access token and never tries the password instead. Needs a greeted session,
// with TLS already up where it is required.
void ImapConnection::signOnWithToken()
{
    // Asked afresh: what a server offered before STARTTLS does not count, and many offer
    // their sign-in mechanisms only over TLS.
    refreshCapabilities();
    // The standard mechanism where the server offers it (as libcurl does for SMTP), else the
    // older XOAUTH2 of the large providers.
    const bool bearer = mailimap_has_authentication(m_session, "OAUTHBEARER");
    if (!bearer && !mailimap_has_xoauth2(m_session)) {
        dropSession();
        throw MailError(kLoginFailed, describe("the server offers no sign-in with a token (AUTH=OAUTHBEARER or "
                                               "AUTH=XOAUTH2), which the desktop account needs"));
    }
    m_commandStart = Clock::now();
    const int rc =
        bearer ? authenticateBearer()
               : mailimap_oauth2_authenticate(m_session, m_account.userName.c_str(), m_account.accessToken.c_str());
    // Handled here and not in fail(), to name the token as the cause; m_refused is therefore set
    // by hand. Other failures go through check(), which drops the session.
    if (rc != MAILIMAP_NO_ERROR && isRefusal(rc)) {
        m_refused = true;
        throw MailError(kLoginFailed, describe("the sign-in token of the desktop account was refused (it may have "
                                               "expired or been withdrawn)"));
    }
    check(rc, "the sign-in with a token");
}

// Sends the OAUTHBEARER sign-in by hand and returns libetpan's kind of codes, so its caller can
// treat both mechanisms alike: MAILIMAP_ERROR_LOGIN for a refusal, others for a broken exchange.
int ImapConnection::authenticateBearer()
{
    // RFC 7628: a GS2 header naming the user, then key=value pairs ended by ^A.
    const ServerUrl server = parseServerUrl(m_account.imapUrl, "imap");
    std::string user;
    // Comma and equals sign separate the fields of the header, so they are escaped in the name:
    // "a,b=c" becomes "a=2Cb=3Dc".
    for (const char c : m_account.userName)
        user += c == ',' ? "=2C" : c == '=' ? "=3D" : std::string(1, c);
    const std::string sep(1, '\x01');
    const std::string message = "n,a=" + user + "," + sep + "host=" + server.host + sep +
                                "port=" + std::to_string(server.port) + sep + "auth=Bearer " + m_account.accessToken +
                                sep + sep;
    const gnutls_datum_t raw{reinterpret_cast<unsigned char*>(const_cast<char*>(message.data())),
                             static_cast<unsigned>(message.size())};
    gnutls_datum_t encoded{};
    if (gnutls_base64_encode2(&raw, &encoded) < 0)
        return MAILIMAP_ERROR_MEMORY;
    const std::string command =
        "AUTHENTICATE OAUTHBEARER " + std::string(reinterpret_cast<const char*>(encoded.data), encoded.size) + "\r\n";
    gnutls_free(encoded.data);

    mailstream* stream = m_session->imap_stream;
    mailstream_set_privacy(stream, 0);  // the token stays out of any protocol log
    // libetpan writes the command's tag, and the rest of the line follows directly on the stream.
    int rc = mailimap_send_current_tag(m_session);
    if (rc == MAILIMAP_NO_ERROR &&
        (mailstream_write(stream, command.data(), command.size()) < 0 || mailstream_flush(stream) == -1))
        rc = MAILIMAP_ERROR_STREAM;
    mailstream_set_privacy(stream, 1);
    if (rc != MAILIMAP_NO_ERROR)
        return rc;
    if (mailimap_read_line(m_session) == nullptr)
        return MAILIMAP_ERROR_STREAM;
    // A refusal comes first as a challenge holding the server's error; the client answers
    // ^A and only then hears the tagged NO.
    const MMAPString* line = m_session->imap_stream_buffer;
    if (line && line->len > 0 && line->str[0] == '+') {
        if (mailstream_write(stream, "AQ==\r\n", 6) < 0 || mailstream_flush(stream) == -1)
            return MAILIMAP_ERROR_STREAM;
    }
    mailimap_response* response = nullptr;
    rc = mailimap_parse_response(m_session, &response);
    if (rc != MAILIMAP_NO_ERROR)
        return rc;
    const mailimap_response_done* done = response->rsp_resp_done;
    // Both answers are taken before the response they point into is freed.
    const bool ok = done && done->rsp_type == MAILIMAP_RESP_DONE_TYPE_TAGGED &&
                    done->rsp_data.rsp_tagged->rsp_cond_state->rsp_type == MAILIMAP_RESP_COND_STATE_OK;
    // No tagged ending means that the server broke off, as with an untagged BYE, and not that it
    // refused the token.
    const bool fatal = !done || done->rsp_type != MAILIMAP_RESP_DONE_TYPE_TAGGED;
    mailimap_response_free(response);
    if (fatal)
        return MAILIMAP_ERROR_FATAL;
    if (!ok)
        return MAILIMAP_ERROR_LOGIN;
    // The command went past libetpan's own login functions, so its state has to be moved on here.
    m_session->imap_state = MAILIMAP_STATE_AUTHENTICATED;
    return MAILIMAP_NO_ERROR;
}

// Runs a session over a stream that is already connected, up to the greeting: no TLS and no login.
// m_host only serves the error texts, and m_socket has no descriptor, so cut() can only set its
// flag.
void ImapConnection::openOn(_mailstream* stream)
{
    close();
    m_host = "(stream)";
    m_session = mailimap_new(0, nullptr);
    m_commandStart = Clock::now();
    const int greeted = mailimap_connect(m_session, stream);
    if (greeted != MAILIMAP_NO_ERROR_AUTHENTICATED && greeted != MAILIMAP_NO_ERROR_NON_AUTHENTICATED)
        fail(greeted, "the greeting");
}

void ImapConnection::refreshCapabilities()
{
    mailimap_capability_data* data = nullptr;
    m_commandStart = Clock::now();
    const int rc = mailimap_capability(m_session, &data);
    if (data)
        mailimap_capability_data_free(data);  // libetpan keeps its own copy for the session
    check(rc, "CAPABILITY");
}

// Looks in the list from the last refreshCapabilities() and sends nothing. Only plain names are
// compared, without regard to case; sign-in mechanisms (AUTH=...) are stored as another type and
// are not found here.
bool ImapConnection::hasCapability(const std::string& name) const
{
    if (!m_session || !m_session->imap_connection_info || !m_session->imap_connection_info->imap_capability)
        return false;
    clist* list = m_session->imap_connection_info->imap_capability->cap_list;
    for (clistiter* it = clist_begin(list); it; it = clist_next(it)) {
        auto* cap = static_cast<struct mailimap_capability*>(clist_content(it));
        if (cap->cap_type == MAILIMAP_CAPABILITY_NAME && cap->cap_data.cap_name &&
            strcasecmp(cap->cap_data.cap_name, name.c_str()) == 0)
            return true;
    }
    return false;
}

// Opens a mailbox for the UID commands that follow. EXAMINE, the read-only form, keeps the server
// from changing the mailbox.
ImapConnection::Mailbox ImapConnection::select(const std::string& mailbox, bool readOnly)
{
    if (!m_session)
        throw MailError(kInvalidSession, describe("not connected"));
    m_commandStart = Clock::now();
    // Cleared first, because a failed SELECT leaves no mailbox selected on the server either.
    m_selected.clear();
    check(readOnly ? mailimap_examine(m_session, mailbox.c_str()) : mailimap_select(m_session, mailbox.c_str()),
          readOnly ? "EXAMINE" : "SELECT");
    m_selected = mailbox;
    return selected();
}

ImapConnection::Mailbox ImapConnection::selected() const
{
    Mailbox box;
    if (m_session && m_session->imap_selection_info) {
        box.uidValidity = m_session->imap_selection_info->sel_uidvalidity;
        box.uidNext = m_session->imap_selection_info->sel_uidnext;
        box.exists = m_session->imap_selection_info->sel_exists;
    }
    return box;
}

// Asks for a mailbox's numbers without selecting it. The message count goes to `messages`, whereas
// select() fills `exists`.
ImapConnection::Mailbox ImapConnection::status(const std::string& mailbox)
{
    if (!m_session)
        throw MailError(kInvalidSession, describe("not connected"));
    mailimap_status_att_list* atts = mailimap_status_att_list_new_empty();
    mailimap_status_att_list_add(atts, MAILIMAP_STATUS_ATT_UIDNEXT);
    mailimap_status_att_list_add(atts, MAILIMAP_STATUS_ATT_UIDVALIDITY);
    mailimap_status_att_list_add(atts, MAILIMAP_STATUS_ATT_MESSAGES);
    mailimap_mailbox_data_status* result = nullptr;
    m_commandStart = Clock::now();
    const int rc = mailimap_status(m_session, mailbox.c_str(), atts, &result);
    mailimap_status_att_list_free(atts);
    check(rc, "STATUS");
    Mailbox box;
    if (result && result->st_info_list) {
        // The server may answer the items in any order, so they are matched by kind.
        for (clistiter* it = clist_begin(result->st_info_list); it; it = clist_next(it)) {
            auto* info = static_cast<mailimap_status_info*>(clist_content(it));
            if (info->st_att == MAILIMAP_STATUS_ATT_UIDNEXT)
                box.uidNext = info->st_value;
            else if (info->st_att == MAILIMAP_STATUS_ATT_UIDVALIDITY)
                box.uidValidity = info->st_value;
            else if (info->st_att == MAILIMAP_STATUS_ATT_MESSAGES)
                box.messages = info->st_value;
        }
    }
    if (result)
        mailimap_mailbox_data_status_free(result);
    return box;
}

void ImapConnection::noop()
{
    if (!m_session)
        throw MailError(kInvalidSession, describe("not connected"));
    m_commandStart = Clock::now();
    check(mailimap_noop(m_session), "NOOP");
}

// Returns the matching UIDs in rising order, without duplicates. All conditions must hold
// together: the range 10 to 20 with two subjects finds only messages in that range whose subject
// contains both texts.
std::vector<uint32_t> ImapConnection::uidSearch(const UidRanges& uids, const std::vector<std::string>& subjects,
                                                const std::string& charset)
{
    if (!m_session)
        throw MailError(kInvalidSession, describe("not connected"));
    mailimap_search_key* key = mailimap_search_key_new_multiple_empty();
    if (!uids.empty())
        mailimap_search_key_multiple_add(key, mailimap_search_key_new_uid(setOf(uids)));
    // The key takes over the string and frees it later, hence the copy.
    for (const auto& text : subjects)
        mailimap_search_key_multiple_add(key, mailimap_search_key_new_subject(strdup(text.c_str())));
    // A search needs at least one condition, so no condition at all means every message.
    if (uids.empty() && subjects.empty())
        mailimap_search_key_multiple_add(key, mailimap_search_key_new_all());
    clist* found = nullptr;
    m_commandStart = Clock::now();
    const int rc = mailimap_uid_search(m_session, charset.empty() ? nullptr : charset.c_str(), key, &found);
    mailimap_search_key_free(key);
    Owned<clist, freeSearchResult> result(found);
    check(rc, "the inbox search");
    std::vector<uint32_t> out;
    // 0 is not a valid UID and is dropped.
    if (found)
        for (clistiter* it = clist_begin(found); it; it = clist_next(it))
            if (const uint32_t uid = *static_cast<uint32_t*>(clist_content(it)))
                out.push_back(uid);
    std::sort(out.begin(), out.end());  // UIDs grow in inbox order
    // unique() only removes neighbours, so it depends on the sort: 7, 3, 7 is first 3, 7, 7 and
    // then 3, 7.
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// Reads up to `max` bytes of a message without marking it as read. An empty `section` means the
// whole message, otherwise it names one header field. The result is empty when the server sends no
// text for the UID, as for a message that is gone. `max` + 1 must fit in 32 bits.
std::optional<ImapConnection::Peeked> ImapConnection::peek(uint32_t uid, const std::string& section, std::size_t max)
{
    if (!m_session)
        throw MailError(kInvalidSession, describe("not connected"));
    mailimap_section* sec = nullptr;
    if (section.empty()) {
        sec = mailimap_section_new(nullptr);
    } else {
        clist* names = clist_new();
        clist_append(names, strdup(section.c_str()));
        sec = mailimap_section_new_header_fields(mailimap_header_list_new(names));
    }
    // One byte more than wanted tells a message that is too large without reading all of it.
    mailimap_fetch_type* type = mailimap_fetch_type_new_fetch_att_list_empty();
    mailimap_fetch_type_new_fetch_att_list_add(type, mailimap_fetch_att_new_uid());
    mailimap_fetch_type_new_fetch_att_list_add(
        type, mailimap_fetch_att_new_body_peek_section_partial(sec, 0, static_cast<uint32_t>(max + 1)));
    mailimap_set* set = mailimap_set_new_single(uid);
    clist* fetched = nullptr;
    m_commandStart = Clock::now();
    const int rc = mailimap_uid_fetch(m_session, set, type, &fetched);
    mailimap_set_free(set);
    mailimap_fetch_type_free(type);
    Owned<clist, freeFetchList> result(fetched);
    check(rc, "the message's fetch");

    std::optional<Peeked> out;
    bool foreign = false;
    for (clistiter* it = fetched ? clist_begin(fetched) : nullptr; it; it = clist_next(it)) {
        auto* att = static_cast<mailimap_msg_att*>(clist_content(it));
        uint32_t answeredUid = 0;
        const mailimap_msg_att_body_section* body = nullptr;
        for (clistiter* i = clist_begin(att->att_list); i; i = clist_next(i)) {
            auto* item = static_cast<mailimap_msg_att_item*>(clist_content(i));
            if (item->att_type != MAILIMAP_MSG_ATT_ITEM_STATIC || !item->att_data.att_static)
                continue;
            const auto* s = item->att_data.att_static;
            if (s->att_type == MAILIMAP_MSG_ATT_UID)
                answeredUid = s->att_data.att_uid;
            else if (s->att_type == MAILIMAP_MSG_ATT_BODY_SECTION)
                body = s->att_data.att_body_section;
        }
        if (!body)
            continue;  // news of another message's flags, which any server may send
        // Text counts only under the UID that was asked for, and only once.
        if (answeredUid != uid || out) {
            foreign = true;
            continue;
        }
        Peeked p;
        if (body->sec_body_part)
            p.data.assign(body->sec_body_part, body->sec_length);
        // With a `max` of 100, 101 bytes were asked for: 100 or fewer mean the whole text came,
        // 101 mean there is more, and the extra byte is cut off.
        p.complete = p.data.size() <= max;
        if (!p.complete)
            p.data.resize(max);
        out = std::move(p);
    }
    if (foreign) {
        // A message's text under another UID (or twice): the answers are out of step.
        dropSession();
        throw MailError(kInvalidMessage, describe("it answered the fetch of message " + std::to_string(uid) +
                                                  " with another message; the connection was closed"));
    }
    return out;
}

// Only marks the message; it stays in the mailbox until expunge(). The silent form spares the
// server from sending the new flags back.
void ImapConnection::flagDeleted(uint32_t uid)
{
    if (!m_session)
        throw MailError(kInvalidSession, describe("not connected"));
    mailimap_flag_list* flags = mailimap_flag_list_new_empty();
    mailimap_flag_list_add(flags, mailimap_flag_new_deleted());
    mailimap_store_att_flags* store = mailimap_store_att_flags_new_add_flags_silent(flags);
    mailimap_set* set = mailimap_set_new_single(uid);
    m_commandStart = Clock::now();
    const int rc = mailimap_uid_store(m_session, set, store);
    mailimap_set_free(set);
    mailimap_store_att_flags_free(store);
    check(rc, "flagging the message deleted");
}

// With a UID, removes just that message if it is flagged deleted; this needs a server with
// UIDPLUS, which the caller has to find out. Without one, EXPUNGE removes every message flagged
// deleted in the selected mailbox, including those flagged by other programs.
void ImapConnection::expunge(std::optional<uint32_t> uid)
{
    if (!m_session)
        throw MailError(kInvalidSession, describe("not connected"));
    m_commandStart = Clock::now();
    if (uid) {
        mailimap_set* set = mailimap_set_new_single(*uid);
        const int rc = mailimap_uid_expunge(m_session, set);
        mailimap_set_free(set);
        check(rc, "UID EXPUNGE");
    } else {
        check(mailimap_expunge(m_session), "EXPUNGE");
    }
}

// Lets the server report news by itself. The caller waits on idleSocket() and must call idleDone()
// before any other command.
void ImapConnection::idle()
{
    if (!m_session)
        throw MailError(kInvalidSession, describe("not connected"));
    m_commandStart = Clock::now();
    check(mailimap_idle(m_session), "IDLE");
}

int ImapConnection::idleSocket() const { return m_session ? mailimap_idle_get_fd(m_session) : -1; }

// Input already read into the stream's buffer no longer makes the socket readable, so a wait on
// idleSocket() alone would miss it; look here first.
bool ImapConnection::hasBufferedInput() const
{
    return m_session && m_session->imap_stream && m_session->imap_stream->read_buffer_len > 0;
}

// Counts the removals the server reported with its last response, including ones other programs
// caused. 0 also stands for no session.
uint32_t ImapConnection::expungedByLastCommand() const
{
    if (!m_session || !m_session->imap_response_info || !m_session->imap_response_info->rsp_expunged)
        return 0;
    return static_cast<uint32_t>(clist_count(m_session->imap_response_info->rsp_expunged));
}

void ImapConnection::idleDone()
{
    if (!m_session)
        throw MailError(kInvalidSession, describe("not connected"));
    m_commandStart = Clock::now();
    check(mailimap_idle_done(m_session), "the end of IDLE");
}

}  // namespace kestrin::mail
