#pragma once
// Small helpers the mail tests share: a game file's worth of bytes, a file read whole, and the
// number of the MailError a call raises.

#include "mail/MailMessage.h"
#include "mail/MailService.h"

#include <cstddef>
#include <fstream>
#include <iterator>
#include <string>

namespace kestrin::mail::test {

/// As many bytes as a game file may hold, every value used, different for each seed.
inline std::string gameBytes(char seed = 7)
{
    std::string bytes(kMaxGameFileSize, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 131 + static_cast<std::size_t>(seed)) % 256);
    return bytes;
}

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

/// The number of the MailError that `call` raises (0: none), and its words when asked.
inline int32_t errorOf(auto&& call, std::string* words = nullptr)
{
    try {
        call();
    } catch (const MailError& e) {
        if (words)
            *words = e.description();
        return e.number();
    }
    return 0;
}

}  // namespace kestrin::mail::test
