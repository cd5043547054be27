#include "conversion/run_lock.h"

#include <filesystem>
#include <map>
#include <mutex>

#include "conversion/resume_file.h"
#include "text/error.h"
#include "text/folder_lock.h"

namespace vocarta::conversion {

namespace {

using Key = text::OpenFolder::Identity;

struct Held {
    text::OpenFolder folder;
    int holds = 0;
};

// One open folder per locked folder and process: the locks belong to the open folder, so a
// second open of our own would be refused by our own first one.
std::mutex g_mutex;
std::map<Key, Held>& heldFolders() {
    static std::map<Key, Held> m;
    return m;
}

}  // namespace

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
    text::OpenFolder open(folder);
    Key key;
    if (!open.isOpen() || !open.identity(key)) return;
    std::lock_guard<std::mutex> g(g_mutex);
    auto& held = heldFolders();
    if (auto it = held.find(key); it != held.end()) {
        open.close();
        ++it->second.holds;
        m_held.push_back(key);
        return;
    }
    if (const auto lock = open.tryLock(); lock != text::OpenFolder::Lock::Taken) {
        open.close();
        if (lock == text::OpenFolder::Lock::Unsupported) return;  // nothing to hold
        if (kind == Kind::Book)
            throw Error("С папкой книги «" + folder +
                        "» уже работает другой запуск Vocarta; дождитесь его конца или "
                        "остановите его");
        throw Error("В каталоге «" + folder + "» уже идёт работа другого запуска Vocarta (файл " +
                    std::string(kResumeFileName) +
                    " у них общий); дождитесь его конца или остановите его");
    }
    held.emplace(key, Held{std::move(open), 1});
    m_held.push_back(key);
}

void RunLock::release() {
    std::lock_guard<std::mutex> g(g_mutex);
    auto& held = heldFolders();
    for (const Key& key : m_held) {
        auto it = held.find(key);
        if (it == held.end()) continue;
        if (--it->second.holds == 0) held.erase(it);  // closing the folder drops the lock
    }
    m_held.clear();
}

}  // namespace vocarta::conversion
