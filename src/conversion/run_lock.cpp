/*
 * Keeps other processes out of a folder while a run works in it. RunLock objects share one table
 * for the whole process, which maps a folder's device and inode to its locked descriptor and a
 * count of holds; each object remembers its own keys. add() locks or raises the count, release()
 * lowers it, and the last hold closes the descriptor, which frees the lock. One mutex guards the
 * table and every change to it.
 */
#include "conversion/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <mutex>

#include "conversion/resume_file.h"
#include "text/error.h"

namespace vocarta::conversion {

namespace {

using Key = std::pair<unsigned long long, unsigned long long>;

struct Held {
    int fd = -1;
    int holds = 0;
};

// One open descriptor per locked folder and process: flock() locks belong to the open
// file, so a second descriptor of our own would be refused by our own first one.
std::mutex g_mutex;
std::map<Key, Held>& heldFolders() {
    static std::map<Key, Held> m;
    return m;
}

}  // namespace

std::unique_lock<std::mutex> holdRunLocksForFork() {
    // The caller owns the mutex until the returned object dies. It is not recursive, so that
    // thread must not call add() or release(), or destroy a RunLock, in the meantime.
    return std::unique_lock<std::mutex>(g_mutex);
}

std::string resumeFolderOf(const std::string& resumePath) {
    std::string parent = std::filesystem::path(resumePath).parent_path().string();
    return parent.empty() ? "." : parent;
}

RunLock::RunLock(const std::string& folder) {
    add(folder);
}

RunLock::~RunLock() {
    release();
}

void RunLock::add(const std::string& folder, Kind kind) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return;
    }
    // Device and inode identify the folder itself, so "." and its full path share one entry.
    Key key{static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
    std::lock_guard<std::mutex> g(g_mutex);
    auto& held = heldFolders();
    if (auto it = held.find(key); it != held.end()) {
        ::close(fd);
        // Already locked by this process: the new descriptor is not needed, only another hold. An
        // object that adds a folder twice stores the key twice and gives back both.
        ++it->second.holds;
        m_held.push_back(key);
        return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, since close() may overwrite errno.
        const int why = errno;
        ::close(fd);
        if (why != EWOULDBLOCK) return;  // a file system without locks: nothing to hold
        if (kind == Kind::Book)
            throw Error("С папкой книги «" + folder +
                        "» уже работает другой запуск Vocarta; дождитесь его конца или "
                        "остановите его");
        throw Error("В каталоге «" + folder + "» уже идёт работа другого запуска Vocarta (файл " +
                    std::string(kResumeFileName) +
                    " у них общий); дождитесь его конца или остановите его");
    }
    held[key] = Held{fd, 1};
    m_held.push_back(key);
}

void RunLock::release() {
    std::lock_guard<std::mutex> g(g_mutex);
    auto& held = heldFolders();
    for (const Key& key : m_held) {
        auto it = held.find(key);
        if (it == held.end()) continue;
        if (--it->second.holds == 0) {
            ::close(it->second.fd);
            held.erase(it);
        }
    }
    // Emptying the list makes a second release(), such as the destructor's after an explicit call,
    // give nothing back twice.
    m_held.clear();
}

}  // namespace vocarta::conversion
