#pragma once
// LineReader: reads a cp1251 text file line by line without holding the whole file.
// A line ends at CR LF, a bare LF or a lone CR (old Mac files).
// A final line without a line end is still a line. Read errors throw vocarta::Error.
#include <cstdint>
#include <cstdio>
#include <string>

namespace vocarta::text {

class LineReader {
  public:
    LineReader() = default;
    // Opens the file or throws vocarta::Error with a Russian message naming it.
    explicit LineReader(const std::string& path);
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;
    LineReader(LineReader&& other) noexcept;
    LineReader& operator=(LineReader&& other) noexcept;

    void open(const std::string& path);
    bool isOpen() const { return m_file != nullptr; }
    // Next line without its line end; false at the end of the file.
    bool next(std::string& line);
    void close();
    const std::string& path() const { return m_path; }

  private:
    bool fill();
    std::FILE* m_file = nullptr;
    std::string m_path;
    std::string m_buf;
    std::size_t m_pos = 0;
    bool m_eof = false;
};

// Size of a file in bytes, or vocarta::Error.
std::uint64_t fileSize(const std::string& path);

}  // namespace vocarta::text
