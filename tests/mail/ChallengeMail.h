#pragma once
// Mails as anyone may write them into an inbox, for tests that append them behind the service's
// back (RawImap::append): a text part and attachments, and the headers of a challenge.

#include <cstdint>
#include <string>
#include <vector>

namespace kestrin::mail::test {

inline std::string base64(const std::string& bytes)
{
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t n = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size())
            n |= static_cast<unsigned char>(bytes[i + 2]);
        out += digits[(n >> 18) & 63];
        out += digits[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? digits[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? digits[n & 63] : '=';
        if (out.size() % 78 == 76)
            out += "\r\n";
    }
    return out;
}

struct Attachment {
    std::string name;
    std::string bytes;
};

/// A mail as anyone may write one into the inbox: `headers` (From, Subject...) and a text
/// part followed by the attachments.
inline std::string mailWith(const std::string& headers, const std::vector<Attachment>& attachments)
{
    std::string m = headers + "To: bob@example.test\r\nMIME-Version: 1.0\r\n"
                              "Content-Type: multipart/mixed; boundary=\"=-b\"\r\n\r\n"
                              "--=-b\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n \r\nHello!\r\n";
    for (const auto& a : attachments)
        m += "--=-b\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment; filename=\"" +
             a.name + "\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" + base64(a.bytes) + "\r\n";
    return m + "--=-b--\r\n";
}

inline std::string challengeHeaders(const std::string& startTime, const std::string& from = "alice@example.test")
{
    return "From: " + from + "\r\nSubject: You've been challenged to a game of Kestrin' by Ann, Game: " + startTime +
           "\r\n";
}

}  // namespace kestrin::mail::test
