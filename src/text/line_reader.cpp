/*
 * Reads a file in blocks of 64 KiB into m_buf and cuts lines out of it. next() searches from m_pos
 * on for a line end and calls fill() when the bytes at hand do not settle it; fill() drops the
 * consumed bytes before m_pos and appends a block. That shifts the unread bytes, so positions held
 * across a fill() have to be worked out again from m_pos.
 */
#include "text/line_reader.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include "text/error.h"
#include "text/input_file.h"
#include "text/system_error.h"

namespace vocarta::text {

namespace {
constexpr std::size_t kChunk = 1 << 16;
std::string why() {
    return systemErrorText(errno);
}
}  // namespace

LineReader::LineReader(const std::string& path) {
    open(path);
}

LineReader::~LineReader() {
    close();
}

// The members' default values make this a closed reader first, so the assignment's close() finds
// nothing to close.
LineReader::LineReader(LineReader&& o) noexcept {
    *this = std::move(o);
}

LineReader& LineReader::operator=(LineReader&& o) noexcept {
    if (this != &o) {
        close();
        m_file = std::exchange(o.m_file, nullptr);
        m_path = std::move(o.m_path);
        m_buf = std::move(o.m_buf);
        m_pos = std::exchange(o.m_pos, 0);
        m_eof = std::exchange(o.m_eof, false);
    }
    return *this;
}

void LineReader::open(const std::string& path) {
    close();
    m_path = path;
    // When this throws, m_file is still null from close() and the reader stays closed.
    m_file = openInputFile(path);
    m_buf.clear();
    m_pos = 0;
    m_eof = false;
}

void LineReader::close() {
    if (m_file) std::fclose(m_file);
    m_file = nullptr;
}

bool LineReader::fill() {
    if (m_eof || !m_file) return false;
    if (m_pos > 0) {
        m_buf.erase(0, m_pos);
        m_pos = 0;
    }
    std::size_t old = m_buf.size();
    m_buf.resize(old + kChunk);
    std::size_t got = std::fread(m_buf.data() + old, 1, kChunk, m_file);
    m_buf.resize(old + got);
    // A short fread means the end of the file or an error, and ferror tells which.
    if (got < kChunk) {
        if (std::ferror(m_file)) throw Error("Ошибка чтения файла «" + m_path + "»: " + why());
        m_eof = true;
    }
    return got > 0;
}

bool LineReader::next(std::string& line) {
    if (!m_file) return false;
    std::size_t searchFrom = m_pos;
    for (;;) {
        const char* base = m_buf.data();
        const std::size_t avail = m_buf.size() > searchFrom ? m_buf.size() - searchFrom : 0;
        const char* from = base + searchFrom;
        const char* nl = avail ? static_cast<const char*>(std::memchr(from, '\n', avail)) : nullptr;
        // A CR is searched for only ahead of the LF, so the earlier of the two ends the line.
        const std::size_t before = nl ? static_cast<std::size_t>(nl - from) : avail;
        const char* cr =
            before ? static_cast<const char*>(std::memchr(from, '\r', before)) : nullptr;
        if (cr) {
            // CR LF, or a lone CR (old Mac files): either ends the line. A CR that is the
            // last byte read so far needs the next byte to tell which.
            const std::size_t end = cr - base;
            if (end + 1 >= m_buf.size() && !m_eof) {
                // The CR's place is kept relative to m_pos, because fill() moves the unread bytes
                // to the front. If no byte follows, fill() sets m_eof and the next pass takes the
                // CR as a lone one.
                const std::size_t scanned = end - m_pos;
                fill();
                searchFrom = m_pos + scanned;
                continue;
            }
            const std::size_t skip = end + 1 < m_buf.size() && m_buf[end + 1] == '\n' ? 2 : 1;
            line.assign(m_buf, m_pos, end - m_pos);
            m_pos = end + skip;
            return true;
        }
        if (nl) {
            const std::size_t end = nl - base;
            line.assign(m_buf, m_pos, end - m_pos);
            m_pos = end + 1;
            return true;
        }
        // The bytes searched so far are skipped after fill(), so a line spanning many blocks is
        // not scanned from its start each time.
        std::size_t scanned = m_buf.size() - m_pos;
        if (!fill()) {
            // Nothing left is the end of the file; leftover bytes are a final line without a line
            // end.
            if (m_pos >= m_buf.size()) return false;
            line.assign(m_buf, m_pos, std::string::npos);
            m_pos = m_buf.size();
            return true;
        }
        searchFrom = m_pos + scanned;
    }
}

std::uint64_t fileSize(const std::string& path) {
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    if (ec) throw Error("Не удалось узнать размер файла «" + path + "»: " + systemErrorText(ec));
    return size;
}

}  // namespace vocarta::text
