#pragma once
// LineWriter: writes cp1251 lines, each ending in CR LF.
//
// Three modes. Direct: the file is created (or truncated) at once, as chunk files are.
// Atomic: everything goes to a temporary file in the same folder, and commit() renames
// it over the target, so a failed write never replaces a good file. A writer destroyed
// without commit() removes its temporary file.
// Append: the file is opened for appending (created when missing), as the additions log.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace vocarta::text {

// Removes what an atomic write of `path` that was killed halfway left: its temporary copies
// beside it. Only for a file no other writer may be writing now (one under a run lock).
void removeTemporaryCopies(const std::string& path);

class LineWriter {
  public:
    enum class Mode { Direct, Atomic, Append };
    LineWriter() = default;
    LineWriter(const std::string& path, Mode mode);
    ~LineWriter();
    LineWriter(const LineWriter&) = delete;
    LineWriter& operator=(const LineWriter&) = delete;

    void open(const std::string& path, Mode mode);
    bool isOpen() const { return m_file != nullptr; }
    void writeLine(std::string_view line);  // line + CR LF
    void write(std::string_view bytes);     // raw bytes
    // Flushes and closes; in Atomic mode renames into place. Throws vocarta::Error.
    void commit();
    // Atomic mode: writes everything out to the temporary file (flushed to disk) but leaves
    // the rename to commit(), which is then only the rename.
    void stage();
    // Closes without committing; an Atomic temporary file is removed.
    void abandon();
    const std::string& path() const { return m_path; }
    // Bytes written since the file was opened.
    std::uint64_t bytesWritten() const { return m_written; }
    // Lines written by writeLine() since then.
    std::uint64_t linesWritten() const { return m_lines; }

  private:
    void fail(const char* what);
    std::FILE* m_file = nullptr;
    std::string m_path;
    std::string m_tmp;
    Mode m_mode = Mode::Direct;
    std::uint64_t m_written = 0;
    std::uint64_t m_lines = 0;
};

// Writes the whole file atomically from lines.
template <class Lines>
void writeLinesAtomically(const std::string& path, const Lines& lines) {
    LineWriter w(path, LineWriter::Mode::Atomic);
    for (const auto& l : lines) w.writeLine(l);
    w.commit();
}

}  // namespace vocarta::text
