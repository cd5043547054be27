#pragma once
// What a run holds while it lasts: the working folder it made, the run lock, the signals.
#include <atomic>
#include <string>
#include <vector>

#include "conversion/run_lock.h"

namespace vocarta::cli {

// Makes the working folder named on the command line when it is missing (as `mkdir -p`).
// Unless keep() is called, the folders it made are taken away again when they are still
// empty, so a refused run leaves nothing behind.
class WorkFolder {
  public:
    explicit WorkFolder(const std::string& path);
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    void keep() { m_keep = true; }

  private:
    void removeMade();
    std::vector<std::string> m_made;
    bool m_keep = false;
};

// While alive, holds the run lock of the current directory (the resume file there belongs
// to one prepare, convert or continue at a time, window included); the book folder is
// added once known. Throws vocarta::Error when another run holds it.
class RunLock : public conversion::RunLock {
  public:
    RunLock() : conversion::RunLock(".") {}
};

// While alive, the first Ctrl-C (SIGINT) or SIGTERM only sets `flag`, so a job can stop
// between two steps and record where it stood; a second one ends the program as usual.
class InterruptGuard {
  public:
    explicit InterruptGuard(std::atomic<bool>& flag);
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;
};

}  // namespace vocarta::cli
