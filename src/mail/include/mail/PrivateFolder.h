#pragma once
/// A temporary folder only this user can enter (mode 0700), for received game files;
/// removed with everything in it when the object goes.

#include <string>

namespace kestrin::mail {

class PrivateFolder {
public:
    PrivateFolder() = default;
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    /// Writes (or replaces) a file in the folder, created on first use; returns its path.
    /// Throws MailError(kAttachmentWriteFailure).
    std::string write(const std::string& name, const std::string& bytes);
    /// The folder, or empty before the first write.
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

}  // namespace kestrin::mail
