#pragma once
// "-" for a file, as command-line tools take it: a book or a chunk text read from standard
// input, a WAV written to standard output. The program reads and writes files, so what
// comes in is kept in a temporary file first, and what goes out is written to one and then
// copied over.
#include <cstdint>
#include <iosfwd>
#include <string>

namespace vocarta::cli {

// True for the argument "-".
inline bool isStandardStream(const std::string& argument) {
    return argument == "-";
}

// A file `name` in a folder of its own under TMPDIR (mode 0700), taken away with the object.
// vocarta::Error when the folder cannot be made.
class TemporaryFile {
  public:
    explicit TemporaryFile(const std::string& name);
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    const std::string& path() const { return m_path; }

  private:
    std::string m_folder, m_path;
};

// All of standard input into `file`. vocarta::Error when it cannot be read or written, or
// when more than `maxBytes` come.
void saveStandardInput(const TemporaryFile& file, std::uint64_t maxBytes);

// The bytes of `path` to `out`. vocarta::Error when the file cannot be read.
void copyFileTo(const std::string& path, std::ostream& out);

}  // namespace vocarta::cli
