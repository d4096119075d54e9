#include "mail/ui/PasswordSource.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace kestrin::mail {

namespace {

const QString kKeyringService = QStringLiteral("Kestrin' mail");

/// Runs a keychain job to its end; a keyring that does not answer counts as none.
bool runJob(QKeychain::Job& job) {
    if (!QCoreApplication::instance())
        return false;
    job.setAutoDelete(false);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    job.start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return job.error() == QKeychain::NoError;
}

std::string homeNetrc() {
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

std::optional<std::string> PasswordSource::fromNetrc(const std::string& netrcText, const std::string& host,
                                                     const std::string& user) {
    std::istringstream in(netrcText);
    std::vector<std::string> words;
    std::string line;
    while (std::getline(in, line)) {
        // A macro runs to the next empty line and holds no entries.
        std::istringstream lw(line);
        std::string w;
        bool macro = false;
        while (lw >> w) {
            if (w == "macdef") {
                macro = true;
                break;
            }
            words.push_back(w);
        }
        if (macro)
            while (std::getline(in, line) && !line.empty()) {
            }
    }
    // An entry for the host wins over "default", wherever the default stands.
    for (const bool defaults : {false, true})
    for (std::size_t i = 0; i < words.size(); ++i) {
        const bool isDefault = words[i] == "default";
        if (defaults ? !isDefault : !(words[i] == "machine" && i + 1 < words.size() && words[i + 1] == host))
            continue;
        std::string login, password;
        bool hasPassword = false;
        for (std::size_t j = i + (isDefault ? 1 : 2); j + 1 < words.size(); j += 2) {
            if (words[j] == "machine" || words[j] == "default")
                break;
            if (words[j] == "login")
                login = words[j + 1];
            else if (words[j] == "password") {
                password = words[j + 1];
                hasPassword = true;
            }
        }
        if (hasPassword && (login.empty() || login == user))
            return password;
    }
    return std::nullopt;
}

std::optional<std::string> PasswordSource::fromKeyring(const std::string& user) {
    QKeychain::ReadPasswordJob job(kKeyringService);
    job.setKey(QString::fromStdString(user));
    if (!runJob(job))
        return std::nullopt;
    return job.textData().toStdString();
}

bool PasswordSource::storeInKeyring(const std::string& user, const std::string& password, std::string* why) {
    QKeychain::WritePasswordJob job(kKeyringService);
    job.setKey(QString::fromStdString(user));
    job.setTextData(QString::fromStdString(password));
    if (runJob(job))
        return true;
    if (why)
        *why = job.errorString().isEmpty() ? std::string("the desktop keyring did not answer")
                                           : job.errorString().toStdString();
    return false;
}

void PasswordSource::remember(const std::string& user, const std::string& password) {
    m_user = user;
    m_memory = password;
}

void PasswordSource::forget(const std::string& user) {
    if (m_user == user) {
        m_memory.reset();
        m_asked = false;
    }
}

std::optional<std::string> PasswordSource::password(const std::string& user, const std::string& imapHost,
                                                    const std::string& smtpHost) {
    m_lastSource.clear();
    if (m_memory && m_user == user) {
        m_lastSource = "memory";
        return m_memory;
    }
    if (m_useKeyring) {
        if (auto p = fromKeyring(user)) {
            m_lastSource = "keyring";
            return p;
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
