/*
 * Wraps the descriptor of one open folder, which is also what holds the flock: moving the object
 * hands both over, and closing it ends both.
 */
#include "text/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vocarta::text {

OpenFolder::OpenFolder(const std::string& path, bool noFollow) {
    m_fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (noFollow ? O_NOFOLLOW : 0));
}

OpenFolder::~OpenFolder() {
    close();
}

OpenFolder& OpenFolder::operator=(OpenFolder&& other) noexcept {
    if (this != &other) {
        close();
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

bool OpenFolder::identity(Identity& id) const {
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0) return false;
    id = {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
    return true;
}

OpenFolder::Lock OpenFolder::tryLock() {
    // LOCK_NB makes a lock held elsewhere fail at once with EWOULDBLOCK, which is Busy; other
    // failures come back as Unsupported.
    if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) return Lock::Taken;
    return errno == EWOULDBLOCK ? Lock::Busy : Lock::Unsupported;
}

void OpenFolder::close() {
    if (m_fd >= 0) ::close(m_fd);
    // -1 marks the folder as closed, so a second close() does nothing.
    m_fd = -1;
}

}  // namespace vocarta::text
