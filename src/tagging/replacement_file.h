#pragma once
// ReplacementFile: the new contents of a file in the book folder, written under a temporary
// name beside it («.<name><suffix>», shortened for a long name), flushed to the disk and only
// then renamed over it. Every step returns 0 or the errno it failed with, so that the caller
// can say which file failed and why; a ReplacementFile destroyed before the rename removes
// its temporary file, whatever step failed.
//
// Usage:
//   ReplacementFile r(target, ".new");
//   if (int e = r.create(ReplacementFile::kModeOfNewFiles); e != 0) ...
//   if (int e = r.write(bytes); e != 0) ...
//   if (int e = r.replaceTarget(); e != 0) ...
#include <sys/types.h>

#include <string>
#include <string_view>

namespace vocarta::tagging {

class ReplacementFile {
  public:
    ReplacementFile(std::string target, std::string_view suffix);
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // The mode a new file gets from the process's umask.
    static constexpr mode_t kModeOfNewFiles = static_cast<mode_t>(-1);
    // Creates the temporary file with exactly this mode (or kModeOfNewFiles); a leftover of a
    // killed run under its name is removed first.
    int create(mode_t mode);
    int write(std::string_view bytes);
    // Appends the bytes of the open file `fd` from `offset` to its end.
    int copyFrom(int fd, off_t offset);
    // Flushes, closes and renames the temporary file over the target.
    int replaceTarget();

    const std::string& temporaryPath() const { return m_temp; }

  private:
    void discard();
    std::string m_target;
    std::string m_temp;
    int m_fd = -1;
    bool m_created = false;
};

// Writes `bytes` as the whole of `path` through a ReplacementFile: the file keeps its mode, a
// new one gets the usual mode for new files. 0, or the errno that stopped it (the old file is
// then as it was).
int replaceFileContents(const std::string& path, std::string_view bytes,
                        std::string_view suffix = ".new");

}  // namespace vocarta::tagging
