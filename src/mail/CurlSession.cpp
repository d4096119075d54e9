#include "mail/CurlSession.h"

#include "mail/MailService.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <string_view>

#include <sys/socket.h>

namespace kestrin::mail {

namespace {

void initCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string withoutControls(std::string s)
{
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = ' ';
    return s;
}

std::string trimLine(std::string s)
{
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' '))
        s.pop_back();
    return s;
}

}  // namespace

/// State of one exchange, reached from libcurl's callbacks.
struct CurlSession::Exchange {
    std::string body;
    std::string headers;  ///< the server's lines, kept when the request asks for them
    bool keepHeaders = false;
    std::size_t maxBody = 0;
    bool tooLarge = false;
    const std::string* upload = nullptr;
    std::size_t uploaded = 0;
    bool imap = true;
    std::string lastServerLine;  ///< the server's own words, for error texts
    std::string refusal;         ///< the last line that said no
    bool serverSpoke = false;    ///< any line came from the server during this exchange
    bool lineCut = false;        ///< libcurl dropped the middle of an overlong line
    bool loggingOut = false;     ///< curl has said goodbye: what follows answers no command of ours
    curl_socket_t socket = CURL_SOCKET_BAD;
    bool awaitingGreeting = false;
    std::string wrongGreeting;  ///< the first words of a server that speaks another protocol

    static bool isRefusal(const std::string& line)
    {
        if (line.size() >= 3 && (line[0] == '4' || line[0] == '5') && isdigit(static_cast<unsigned char>(line[1])))
            return true;  // SMTP
        const auto sp = line.find(' ');
        if (sp == std::string::npos)
            return false;
        const std::string rest = line.substr(sp + 1);
        return rest.rfind("NO ", 0) == 0 || rest.rfind("BAD ", 0) == 0;  // IMAP
    }
    bool isGreeting(const std::string& line) const
    {
        if (imap)
            return line.rfind("* OK", 0) == 0 || line.rfind("* PREAUTH", 0) == 0 || line.rfind("* BYE", 0) == 0;
        return line.size() >= 3 &&
               std::all_of(line.begin(), line.begin() + 3, [](char c) { return c >= '0' && c <= '9'; }) &&
               (line.size() == 3 || line[3] == ' ' || line[3] == '-');
    }

    static size_t onWrite(char* data, size_t size, size_t count, void* self)
    {
        auto* ex = static_cast<Exchange*>(self);
        const size_t n = size * count;
        if (ex->maxBody && ex->body.size() + n > ex->maxBody) {
            ex->tooLarge = true;
            return 0;  // aborts the transfer
        }
        ex->body.append(data, n);
        return n;
    }
    static size_t onHeader(char* data, size_t size, size_t count, void* self)
    {
        auto* ex = static_cast<Exchange*>(self);
        const size_t n = size * count;
        if (!ex->keepHeaders || ex->loggingOut)
            return n;
        if (ex->maxBody && ex->headers.size() + n > ex->maxBody) {
            ex->tooLarge = true;
            return 0;
        }
        ex->headers.append(data, n);
        return n;
    }
    static size_t onRead(char* buffer, size_t size, size_t count, void* self)
    {
        auto* ex = static_cast<Exchange*>(self);
        const size_t left = ex->upload->size() - ex->uploaded;
        const size_t n = std::min(left, size * count);
        std::copy_n(ex->upload->data() + ex->uploaded, n, buffer);
        ex->uploaded += n;
        return n;
    }
    static int onSocket(void* self, curl_socket_t socket, curlsocktype)
    {
        auto* ex = static_cast<Exchange*>(self);
        ex->socket = socket;
        ex->awaitingGreeting = true;
        return CURL_SOCKOPT_OK;
    }
    // Only what the server sent is kept; our own lines carry the login.
    static int onDebug(CURL*, curl_infotype type, char* data, size_t size, void* self)
    {
        auto* ex = static_cast<Exchange*>(self);
        if (type == CURLINFO_HEADER_OUT) {
            // Words after our goodbye answer the goodbye, not the command that failed.
            const std::string line = trimLine(std::string(data, size));
            const auto sp = line.find(' ');
            const std::string verb = ex->imap ? (sp == std::string::npos ? "" : line.substr(sp + 1)) : line;
            if (verb == (ex->imap ? "LOGOUT" : "QUIT"))
                ex->loggingOut = true;
            return 0;
        }
        if (type == CURLINFO_TEXT) {
            // libcurl's only sign that it kept just the start of an overlong line.
            if (std::string_view(data, size).find("Excessive server response line length") != std::string_view::npos)
                ex->lineCut = true;
            return 0;
        }
        if (type != CURLINFO_HEADER_IN || ex->loggingOut)
            return 0;
        std::string line = trimLine(std::string(data, size));
        if (ex->awaitingGreeting) {
            ex->awaitingGreeting = false;
            // A port that speaks another protocol would keep curl waiting for a greeting that
            // never comes: cut it short and say why.
            if (!ex->isGreeting(line)) {
                ex->wrongGreeting = line.substr(0, 120);
                if (ex->socket != CURL_SOCKET_BAD)
                    ::shutdown(ex->socket, SHUT_RDWR);
                return 0;
            }
        }
        ex->serverSpoke = true;
        // A refusal outlives the goodbye that follows it.
        if (isRefusal(line))
            ex->refusal = line;
        if (!line.empty())
            ex->lastServerLine = line;
        return 0;
    }
};

CurlSession::CurlSession(const MailAccount& account, const std::string& url, const std::string& protocol)
    : m_account(account), m_server(parseServerUrl(url, protocol)), m_baseUrl(url), m_protocol(protocol)
{
    initCurl();
    while (!m_baseUrl.empty() && m_baseUrl.back() == '/')
        m_baseUrl.pop_back();
    m_curl = curl_easy_init();
    if (!m_curl)
        throw MailError(kGeneralFailure, "The mail library could not start.");
}

CurlSession::~CurlSession()
{
    if (m_curl)
        curl_easy_cleanup(m_curl);  // logs out and closes the connection
}

std::string CurlSession::perform(const Request& request)
{
    bool retry = false;
    try {
        return performOnce(request, false, retry);
    } catch (const MailError&) {
        // A kept connection that died unnoticed (a server's idle timeout, a NAT that forgot
        // it) fails the next exchange: one new connection is tried. A mail is sent again only
        // when the server said nothing at all on the old connection, so it never goes out twice.
        if (!retry)
            throw;
    }
    return performOnce(request, true, retry);
}

std::string CurlSession::performOnce(const Request& request, bool fresh, bool& worthRetrying)
{
    CURL* c = m_curl;
    curl_easy_reset(c);  // keeps the live connection
    Exchange ex;
    ex.maxBody = request.maxBody;
    ex.upload = request.upload;
    ex.keepHeaders = request.keepHeaders;
    ex.imap = m_protocol == "imap";
    char errorBuffer[CURL_ERROR_SIZE] = {0};

    const std::string url = m_baseUrl + request.path;
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    // The same protocols, login, TLS and certificate rules as every connection to the server.
    setUpServerConnection(c, m_account, m_server, m_protocol);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, std::max(1, m_account.timeoutSeconds) * 1000L);
    if (fresh)
        curl_easy_setopt(c, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, &Exchange::onDebug);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, &ex);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Exchange::onWrite);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &ex);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &Exchange::onHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &ex);
    curl_easy_setopt(c, CURLOPT_SOCKOPTFUNCTION, &Exchange::onSocket);
    curl_easy_setopt(c, CURLOPT_SOCKOPTDATA, &ex);
    if (!request.command.empty())
        curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.command.c_str());

    curl_slist* rcpt = nullptr;
    if (request.upload) {
        curl_easy_setopt(c, CURLOPT_MAIL_FROM, ("<" + request.mailFrom + ">").c_str());
        for (const auto& r : request.recipients)
            rcpt = curl_slist_append(rcpt, ("<" + r + ">").c_str());
        curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt);
        curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(c, CURLOPT_READFUNCTION, &Exchange::onRead);
        curl_easy_setopt(c, CURLOPT_READDATA, &ex);
        curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(request.upload->size()));
    }

    const CURLcode rc = curl_easy_perform(c);
    m_refused = rc == CURLE_QUOTE_ERROR;
    m_answerCut = ex.lineCut;
    long newConnections = 0;
    curl_easy_getinfo(c, CURLINFO_NUM_CONNECTS, &newConnections);
    // The callbacks' data and the error buffer live on this stack: the handle must not keep
    // them for the logout that closing the connection sends later.
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(c, CURLOPT_VERBOSE, 0L);
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, nullptr);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, nullptr);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, nullptr);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, nullptr);
    curl_easy_setopt(c, CURLOPT_SOCKOPTFUNCTION, nullptr);
    curl_easy_setopt(c, CURLOPT_SOCKOPTDATA, nullptr);
    curl_easy_setopt(c, CURLOPT_READDATA, nullptr);
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, nullptr);
    curl_slist_free_all(rcpt);
    if (rc == CURLE_OK)
        return std::move(request.keepHeaders ? ex.headers : ex.body);

    // A connection left in doubt (timed out, half-read) is cut, so no later goodbye waits on
    // it and the next exchange starts on a fresh one.
    curl_socket_t sock = CURL_SOCKET_BAD;
    if (curl_easy_getinfo(c, CURLINFO_ACTIVESOCKET, &sock) == CURLE_OK && sock != CURL_SOCKET_BAD)
        ::shutdown(sock, SHUT_RDWR);

    const std::string server = (m_protocol == "imap" ? "IMAP" : "SMTP") + std::string(" server ") + m_server.host;
    std::string words = errorBuffer[0] ? std::string(errorBuffer) : std::string(curl_easy_strerror(rc));
    std::string description = server + ": ";
    int32_t number = kGeneralFailure;
    const bool reused = newConnections == 0;
    const bool silent = !ex.serverSpoke && (rc == CURLE_OPERATION_TIMEDOUT || rc == CURLE_RECV_ERROR ||
                                            rc == CURLE_SEND_ERROR || rc == CURLE_GOT_NOTHING);
    worthRetrying = reused && silent && ex.wrongGreeting.empty();
    switch (rc) {
    case CURLE_LOGIN_DENIED:
        number = kLoginFailed;
        description += m_account.accessToken.empty()
                           ? "the user name or password was refused"
                           : "the sign-in token of the desktop account was refused (it may have expired or been "
                             "withdrawn)";
        break;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
        number = kGeneralFailure;
        description += "cannot be reached (" + words + ")";
        break;
    case CURLE_OPERATION_TIMEDOUT:
        number = kGeneralFailure;
        description += "did not answer within " + std::to_string(m_account.timeoutSeconds) + " seconds";
        break;
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_WEIRD_SERVER_REPLY:
        if (words.rfind("RCPT failed", 0) == 0) {
            number = kUnknownRecipient;
            description += "refused the recipient address";
        } else {
            number = kGeneralFailure;
            description += "the connection broke off (" + words + ")";
            // A kept IMAP connection that broke is tried once more: reading is harmless to repeat.
            worthRetrying = worthRetrying || (reused && m_protocol == "imap");
        }
        break;
    case CURLE_PEER_FAILED_VERIFICATION:
        number = kTlsFailure;
        description += "its certificate is not trusted (" + words + ")";
        break;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
        number = kTlsFailure;
        description += "a secure (TLS) connection could not be made (" + words + ")";
        break;
    case CURLE_REMOTE_FILE_NOT_FOUND:
        description += "the message is no longer in the inbox";
        break;
    case CURLE_WRITE_ERROR:
        if (ex.tooLarge) {
            number = kAttachmentTooLarge;
            description += "the message is larger than any game mail can be (over " + std::to_string(request.maxBody) +
                           " bytes); it was not read";
            break;
        }
        [[fallthrough]];
    default:
        description += words;
        break;
    }
    if (!ex.wrongGreeting.empty()) {
        const std::string what = m_protocol == "imap" ? "IMAP" : "SMTP";
        number = kBadAccount;
        description = server + ": the port answers, but not as an " + what + " server (it said \"" +
                      withoutControls(ex.wrongGreeting) + "\"); check the port in the " + what + " server address";
    }
    // The server's own words help, except after a broken connection or TLS handshake, where
    // the last line is an unrelated greeting.
    const bool wordsHelp = ex.wrongGreeting.empty() && rc != CURLE_COULDNT_CONNECT &&
                           rc != CURLE_COULDNT_RESOLVE_HOST && rc != CURLE_PEER_FAILED_VERIFICATION &&
                           rc != CURLE_SSL_CONNECT_ERROR &&
                           !(number == kGeneralFailure &&
                             (rc == CURLE_RECV_ERROR || rc == CURLE_GOT_NOTHING || rc == CURLE_OPERATION_TIMEDOUT));
    const std::string& said = ex.refusal.empty() ? ex.lastServerLine : ex.refusal;
    if (!said.empty() && wordsHelp)
        description += ". The server said: \"" + withoutControls(said) + "\"";
    // The password and token never leave memory, whatever the server echoes.
    throw MailError(number, maskSecrets(description, m_account));
}

void setUpServerConnection(CURL* c, const MailAccount& account, const ServerUrl& server, const std::string& protocol)
{
    initCurl();
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, protocol == "imap" ? "imap,imaps" : "smtp,smtps");
    const std::string& user = userNameFor(account, protocol);
    if (!user.empty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, user.c_str());
        if (account.accessToken.empty()) {
            curl_easy_setopt(c, CURLOPT_PASSWORD, passwordFor(account, protocol).c_str());
        } else {
            // libcurl picks OAUTHBEARER when the server offers it, else XOAUTH2.
            curl_easy_setopt(c, CURLOPT_PASSWORD, nullptr);
            curl_easy_setopt(c, CURLOPT_XOAUTH2_BEARER, account.accessToken.c_str());
        }
    }
    long useSsl = CURLUSESSL_ALL;
    if (!server.implicitTls && server.loopback && !account.startTlsOnLoopback)
        useSsl = CURLUSESSL_NONE;
    curl_easy_setopt(c, CURLOPT_USE_SSL, useSsl);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!account.caFile.empty())
        curl_easy_setopt(c, CURLOPT_CAINFO, account.caFile.c_str());
    const long timeoutMs = std::max(1, account.timeoutSeconds) * 1000L;
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(std::max(1, account.timeoutSeconds)));
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
}

}  // namespace kestrin::mail
