#include "mail/ui/PasswordSource.h"

#include "mail/ui/Keyring.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace kestrin::mail {

namespace {

/// How long a caller that cannot wait for a callback waits for the keyring: it answers in
/// milliseconds unless it asks the player something, and then its answer is kept for later.
constexpr std::chrono::milliseconds kKeyringWait{2000};

std::string homeNetrc()
{
    const char* home = std::getenv("HOME");
    if (!home || !*home)
        return {};
    std::ifstream in(std::string(home) + "/.netrc");
    if (!in)
        return {};
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

PasswordSource::PasswordSource(Prompt prompt) : m_prompt(std::move(prompt)) {}

namespace {

struct NetrcToken {
    std::string text;
    bool quoted = false;
    bool is(const char* keyword) const { return !quoted && text == keyword; }
};

/// The words of a .netrc as curl reads them: line by line, split at white space; a word in
/// double quotes may hold white space and the escapes \" \\ \n \r \t; a line whose first word
/// starts with "#" is a comment; "macdef" starts a macro that runs to the next empty line.
/// Nothing when a quote is left open (curl then uses none of the file).
std::optional<std::vector<NetrcToken>> netrcTokens(const std::string& text)
{
    std::vector<NetrcToken> tokens;
    std::istringstream in(text);
    std::string line;
    bool macro = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (macro) {
            macro = !line.empty();
            continue;
        }
        bool first = true;
        for (std::size_t i = 0; i < line.size();) {
            if (std::isspace(static_cast<unsigned char>(line[i]))) {
                ++i;
                continue;
            }
            if (first && line[i] == '#')
                break;
            first = false;
            NetrcToken token;
            if (line[i] == '"') {
                token.quoted = true;
                bool closed = false;
                for (++i; i < line.size(); ++i) {
                    char c = line[i];
                    if (c == '"') {
                        closed = true;
                        ++i;
                        break;
                    }
                    if (c == '\\' && i + 1 < line.size()) {
                        c = line[++i];
                        c = c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
                    }
                    token.text += c;
                }
                if (!closed)
                    return std::nullopt;
            } else {
                while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
                    token.text += line[i++];
            }
            if (token.is("macdef")) {
                macro = true;
                break;
            }
            tokens.push_back(std::move(token));
        }
    }
    return tokens;
}

}  // namespace

std::optional<std::string> PasswordSource::fromNetrc(const std::string& netrcText, const std::string& host,
                                                     const std::string& user)
{
    const auto tokens = netrcTokens(netrcText);
    if (!tokens)
        return std::nullopt;
    const std::vector<NetrcToken>& words = *tokens;
    // An entry for the host wins over "default", wherever the default stands.
    for (const bool defaults : {false, true})
        for (std::size_t i = 0; i < words.size(); ++i) {
            const bool isDefault = words[i].is("default");
            if (defaults ? !isDefault : !(words[i].is("machine") && i + 1 < words.size() && words[i + 1].text == host))
                continue;
            std::string login, password;
            bool hasPassword = false;
            for (std::size_t j = i + (isDefault ? 1 : 2); j + 1 < words.size(); j += 2) {
                if (words[j].is("machine") || words[j].is("default"))
                    break;
                if (words[j].is("login"))
                    login = words[j + 1].text;
                else if (words[j].is("password")) {
                    password = words[j + 1].text;
                    hasPassword = true;
                }
            }
            if (hasPassword && (login.empty() || login == user))
                return password;
        }
    return std::nullopt;
}

std::shared_ptr<KeyringCall> PasswordSource::keyringRead(const std::string& user)
{
    auto& call = m_keyringReads[user];
    if (!call)
        call = KeyringCall::read(user);
    return call;
}

void PasswordSource::remember(const std::string& user, const std::string& password)
{
    m_user = user;
    m_memory = password;
}

void PasswordSource::forget(const std::string& user)
{
    if (m_user == user) {
        m_memory.reset();
        m_asked = false;
    }
    m_keyringReads.erase(user);  // the keyring may hold another password by now
}

std::optional<std::string> PasswordSource::password(const std::string& user, const std::string& imapHost,
                                                    const std::string& smtpHost)
{
    m_lastSource.clear();
    if (m_memory && m_user == user) {
        m_lastSource = "memory";
        return m_memory;
    }
    if (m_useKeyring) {
        // A keyring that asks the player something answers too late for this call; its
        // answer is kept for a later one, and until it comes no call waits for it again.
        const bool asking = m_keyringReads.count(user) == 0;
        const auto call = keyringRead(user);
        const auto answer = asking ? call->answerWithin(kKeyringWait) : call->answer();
        if (answer && answer->ok) {
            m_lastSource = "keyring";
            return answer->password;
        }
    }
    const std::string netrc = homeNetrc();
    for (const std::string& host : {imapHost, smtpHost}) {
        if (auto p = fromNetrc(netrc, host, user)) {
            m_lastSource = "~/.netrc";
            return p;
        }
    }
    if (m_prompt && !(m_asked && m_user == user)) {
        m_asked = true;
        m_user = user;
        m_memory = m_prompt(user, imapHost);
        if (m_memory) {
            m_lastSource = "asked";
            return m_memory;
        }
    }
    return std::nullopt;
}

}  // namespace kestrin::mail
