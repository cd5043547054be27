#pragma once
// RunLock: one run (preparation or voicing) at a time per folder. The resume file's folder
// is locked because the resume file there is shared; the book folder because two runs of
// one book from different current folders would voice and delete the same chunk files.
//
// The lock is text::OpenFolder's, on the folder itself, so the system drops it when the
// process ends, however it ends. Inside one process a folder may be locked again (the CLI
// holds the lock across preparation and voicing, which lock it themselves): each RunLock
// adds one hold.
//
// Usage:
//   RunLock lock;                      // nothing held yet
//   lock.add(".");                     // vocarta::Error when another process holds it
//   lock.add(bookFolder, RunLock::Kind::Book);
#include <string>
#include <vector>

namespace vocarta::conversion {

class RunLock {
  public:
    enum class Kind { ResumeFolder, Book };

    RunLock() = default;
    // Locks `folder` at once (the resume file's folder).
    explicit RunLock(const std::string& folder);
    ~RunLock();
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;

    // Takes the lock of `folder`. A folder that cannot be opened is left unlocked: the run
    // itself says what is wrong with it. Throws vocarta::Error (Russian) when another
    // process holds it.
    void add(const std::string& folder, Kind kind = Kind::ResumeFolder);
    // Drops every hold of this object.
    void release();

  private:
    std::vector<std::pair<unsigned long long, unsigned long long>> m_held;  // device, inode
};

// The folder that holds `resumePath` ("." for a bare name).
std::string resumeFolderOf(const std::string& resumePath);

}  // namespace vocarta::conversion
