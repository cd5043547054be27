#pragma once
// An open folder that can carry an exclusive lock of this program's runs: the lock is
// flock(2) on the folder itself, so the system drops it when the folder is closed or the
// process ends, and a killed run never leaves a stale lock behind.
//
// Usage:
//   text::OpenFolder f(path);
//   if (f.isOpen() && f.tryLock() == text::OpenFolder::Lock::Taken) { ... }   // until f goes
#include <string>
#include <utility>

namespace vocarta::text {

class OpenFolder {
  public:
    enum class Lock {
        Taken,        // this descriptor holds the lock now
        Busy,         // another open of the folder holds it
        Unsupported,  // the file system has no such locks: there is nothing to hold
    };
    // The folder's identity on its file system: device and inode.
    using Identity = std::pair<unsigned long long, unsigned long long>;

    OpenFolder() = default;
    // Opens the folder `path` (never inherited by a started program; with `noFollow` a
    // symbolic link is not followed). isOpen() tells whether that worked.
    explicit OpenFolder(const std::string& path, bool noFollow = false);
    ~OpenFolder();
    OpenFolder(OpenFolder&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    OpenFolder& operator=(OpenFolder&& other) noexcept;
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // False (and `id` untouched) when the folder is not open or cannot be examined.
    bool identity(Identity& id) const;
    // Takes the exclusive lock without waiting. A lock belongs to the open folder: a second
    // OpenFolder of the same folder, even in this process, is refused while the first holds it.
    Lock tryLock();
    // Closes the folder, dropping its lock.
    void close();

  private:
    int m_fd = -1;
};

}  // namespace vocarta::text
