#pragma once
// The options of every command that prepares a book (prepare, convert): working folder,
// dictionaries, chunk minutes, speeds, pitches, pause and the two text switches. Each value
// is checked against its range here, with a Russian message naming the option (exit 2).
#include <atomic>
#include <filesystem>
#include <iosfwd>
#include <set>
#include <string>
#include <vector>

#include "args.h"
#include "conversion/conversion_job.h"
#include "conversion/job_parameters.h"
#include "conversion/run_lock.h"
#include "dictionary/dictionary.h"

namespace vocarta::cli {

// Adds the option names to the sets handed to Args.
void addJobOptions(std::set<std::string>& valueOptions, std::set<std::string>& flags);

// The usage lines for these options, to append to a command's usage().
std::string jobOptionsUsage();

// Fills `p` from the parsed options (the book itself is positional and set by the caller);
// `dictionaries` receives the --dict files in the order given. Throws UsageError.
void applyJobOptions(const Args& args, conversion::JobParameters& p,
                     std::vector<std::string>& dictionaries);

// Loads the dictionaries in order: the first replaces what is in memory, the others are
// merged into it. Throws vocarta::Error when one cannot be read.
void loadDictionaries(const std::vector<std::string>& paths, dictionary::Dictionary& d);

// The default stress dictionary joins `dicts` when none is named (or after them with
// --with-default-dict); --no-dict empties the list. Says on `err` which default is used.
void addDefaultDictionary(const Args& args, std::vector<std::string>& dicts, std::ostream& err);

struct PreparedBook {
    conversion::PrepareResult result;
    std::string nazvanie;
};

// The text side of prepare and convert: loads the dictionaries, makes the working folder,
// warns about a book that does not look like Windows-1251, and prepares the book with
// Ctrl-C as the stop button. Problems on the way are written to `err`; vocarta::Error when
// the book cannot be prepared.
PreparedBook prepareBook(const conversion::JobParameters& p,
                         const std::vector<std::string>& dictionaries, std::ostream& err);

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
    RunLock() : conversion::RunLock(currentFolder()) {}

  private:
    // Named in full in the refusal: "." tells the user nothing.
    static std::string currentFolder() {
        std::error_code ec;
        std::string here = std::filesystem::current_path(ec).string();
        return ec ? std::string(".") : here;
    }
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
