/*
 * Replaces a file by filling a temporary one beside it and renaming that over the target. The
 * order is create, then write or copyFrom as often as needed, then replaceTarget; they share m_fd,
 * and without it write and replaceTarget return EBADF. A failed step discards the temporary file.
 */
#include "tagging/replacement_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "text/file_name.h"

namespace fs = std::filesystem;

namespace vocarta::tagging {

ReplacementFile::ReplacementFile(std::string target, std::string_view suffix)
    : m_target(std::move(target)) {
    const fs::path p(m_target);
    // The same folder, because rename cannot cross file systems.
    m_temp = (p.parent_path() / text::temporaryFileName(p.filename().string(), suffix)).string();
}

ReplacementFile::~ReplacementFile() {
    discard();
}

// Can run repeatedly, since both members are reset. m_created is separate from m_fd so that a file
// already closed is still removed.
void ReplacementFile::discard() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    if (m_created) ::unlink(m_temp.c_str());
    m_created = false;
}

int ReplacementFile::create(mode_t mode) {
    discard();
    // Only a file this object made is ever removed again: a leftover goes first, then the
    // name is taken afresh.
    if (::unlink(m_temp.c_str()) != 0 && errno != ENOENT) return errno;
    // O_EXCL fails if the name was taken again since the unlink. 0600 holds only until fchmod sets
    // the exact mode, which the umask would otherwise trim.
    m_fd = ::open(m_temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                  mode == kModeOfNewFiles ? 0666 : 0600);
    if (m_fd < 0) return errno;
    m_created = true;
    if (mode != kModeOfNewFiles && ::fchmod(m_fd, mode) != 0) {
        // Saved first: the calls in discard may change errno.
        const int e = errno;
        discard();
        return e;
    }
    return 0;
}

int ReplacementFile::write(std::string_view bytes) {
    if (m_fd < 0) return EBADF;
    while (!bytes.empty()) {
        const ssize_t n = ::write(m_fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of 0 bytes sets no errno; EIO keeps it from passing as success.
            const int e = n < 0 ? errno : EIO;
            discard();
            return e;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

int ReplacementFile::copyFrom(int fd, off_t offset) {
    char buf[1 << 16];
    for (;;) {
        // pread leaves the descriptor's own position alone, so offset is advanced here.
        const ssize_t n = ::pread(fd, buf, sizeof buf, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int e = errno;
            discard();
            return e;
        }
        if (n == 0) return 0;
        if (int e = write(std::string_view(buf, static_cast<std::size_t>(n))); e != 0) return e;
        offset += n;
    }
}

int ReplacementFile::replaceTarget() {
    if (m_fd < 0) return EBADF;
    // Written out before the rename: a machine switched off right after a run (it may power
    // itself off) must find either the old file or the whole new one.
    int e = ::fsync(m_fd) == 0 ? 0 : errno;
    if (e == EINVAL) e = 0;  // a file system without fsync
    const int fd = m_fd;
    // Cleared before the close, so that discard cannot close the same number twice.
    m_fd = -1;
    if (::close(fd) != 0 && e == 0) e = errno;
    if (e == 0 && std::rename(m_temp.c_str(), m_target.c_str()) != 0) e = errno;
    if (e != 0) {
        discard();
        return e;
    }
    // The temporary name is gone now, and the destructor must not unlink it.
    m_created = false;
    return 0;
}

int replaceFileContents(const std::string& path, std::string_view bytes, std::string_view suffix) {
    struct stat st {};
    // Keeps the permission and special bits and drops the file type.
    const mode_t mode =
        ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : ReplacementFile::kModeOfNewFiles;
    ReplacementFile r(path, suffix);
    if (int e = r.create(mode); e != 0) return e;
    if (int e = r.write(bytes); e != 0) return e;
    return r.replaceTarget();
}

}  // namespace vocarta::tagging
