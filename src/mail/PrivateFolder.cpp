/*
 * Saves received bytes as files in a private temporary folder, made on the first write and reused
 * by later ones. The destructor removes the folder with its contents, so returned paths last only
 * as long as the object.
 */
#include "mail/PrivateFolder.h"

#include "mail/MailService.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrin::mail {

PrivateFolder::~PrivateFolder()
{
    if (!m_path.empty()) {
        // With an error_code, a failed removal does not throw, which would end the program here.
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
}

std::string PrivateFolder::write(const std::string& name, const std::string& bytes)
{
    auto fail = [](const std::string& what) {
        throw MailError(kAttachmentWriteFailure, "The received game file could not be saved: " + what + ".");
    };
    if (m_path.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kestrin-mail-XXXXXX";
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        if (!mkdtemp(buf.data()))  // mkdtemp makes it 0700
            fail(std::strerror(errno));
        // Set only on success, so after a failure the next write tries again.
        m_path = buf.data();
    }
    const std::string file = m_path + "/" + name;
    // Replace, never follow a link someone might have planted.
    ::unlink(file.c_str());
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        fail(std::strerror(errno));
    std::size_t done = 0;
    // A write may be partial: if 60 of 100 bytes go out, the next pass asks for 40.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Kept because close and unlink may change errno.
            const int e = errno;
            ::close(fd);
            ::unlink(file.c_str());
            fail(std::strerror(e));
        }
        done += static_cast<std::size_t>(n);
    }
    // close can report a delayed write error, so it too discards the file.
    if (::close(fd) != 0) {
        const int e = errno;
        ::unlink(file.c_str());
        fail(std::strerror(e));
    }
    return file;
}

}  // namespace kestrin::mail
