/*
 * Writes raw bytes and CR LF lines through a stdio stream. Two members carry the state: m_file is
 * set while the writer accepts bytes, m_tmp while a temporary file waits for its rename. An atomic
 * write goes through open(), the writes, stage() and the rename in commit(), which calls stage()
 * itself in case the caller has not. abandon() clears away whatever is left of the two and runs
 * from open(), fail() and the destructor.
 */
#include "text/line_writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "text/error.h"
#include "text/file_name.h"
#include "text/system_error.h"

namespace vocarta::text {

LineWriter::LineWriter(const std::string& path, Mode mode) {
    open(path, mode);
}

void removeTemporaryCopies(const std::string& path) {
    const std::filesystem::path p(path);
    const std::filesystem::path dir = p.parent_path().empty() ? "." : p.parent_path();
    // The names open() gives: its template with the six X made letters and digits.
    std::string prefix = temporaryFileName(p.filename().string(), ".XXXXXX");
    prefix.resize(prefix.size() - 6);
    std::error_code ec;
    // Matches are collected first and removed after the walk: whether a directory_iterator notices
    // entries removed during its walk is unspecified.
    std::vector<std::filesystem::path> gone;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
        const std::string name = e.path().filename().string();
        if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0)
            gone.push_back(e.path());
    }
    for (const auto& g : gone) std::filesystem::remove(g, ec);
}

LineWriter::~LineWriter() {
    abandon();
}

void LineWriter::open(const std::string& path, Mode mode) {
    abandon();
    m_path = path;
    m_mode = mode;
    m_written = 0;
    m_lines = 0;
    if (mode == Mode::Atomic) {
        std::filesystem::path p(path);
        std::string dir = p.parent_path().empty() ? "." : p.parent_path().string();
        // The temporary name is longer than the file's own: a name near the limit of a folder
        // entry gets a shortened one, so that only a name too long in itself is refused.
        std::string templ = dir + "/" + temporaryFileName(p.filename().string(), ".XXXXXX");
        // mkstemp replaces the six X inside templ, so templ holds the real file name from here on.
        int fd = mkstemp(templ.data());
        if (fd < 0)
            throw Error("Не удалось создать файл «" + path + "»: " + systemErrorText(errno));
        // mkstemp makes the file 0600; give it the mode the target has (or would get).
        struct stat st {};
        mode_t permissions;
        if (::stat(path.c_str(), &st) == 0) {
            permissions = st.st_mode & 07777;
        } else {
            // The umask can be read only by setting it, hence the second call to put it back. With
            // a mask of 022 a new file gets 0666 & ~022 = 0644.
            mode_t mask = ::umask(0);
            ::umask(mask);
            permissions = 0666 & ~mask;
        }
        ::fchmod(fd, permissions);
        m_file = fdopen(fd, "wb");
        if (!m_file) {
            ::close(fd);
            // m_tmp is not set yet, so abandon() would not remove this file.
            std::remove(templ.c_str());
            throw Error("Не удалось создать файл «" + path + "»: " + systemErrorText(errno));
        }
        m_tmp = templ;
    } else {
        m_file = std::fopen(path.c_str(), mode == Mode::Append ? "ab" : "wb");
        if (!m_file)
            throw Error("Не удалось открыть для записи файл «" + path +
                        "»: " + systemErrorText(errno));
    }
}

void LineWriter::fail(const char* what) {
    // Built before abandon(), whose calls may overwrite errno.
    std::string msg = std::string(what) + " «" + m_path + "»: " + systemErrorText(errno);
    abandon();
    throw Error(msg);
}

void LineWriter::write(std::string_view bytes) {
    if (!m_file) throw Error("Файл «" + m_path + "» не открыт для записи");
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), m_file) != bytes.size())
        fail("Ошибка записи файла");
    m_written += bytes.size();
}

void LineWriter::writeLine(std::string_view line) {
    write(line);
    write("\r\n");
    // Counted only after both writes went through, since write() throws on failure.
    ++m_lines;
}

void LineWriter::stage() {
    if (!m_file) return;
    std::FILE* f = m_file;
    // Cleared first, because the stream is closed below whatever happens. A commit() after stage()
    // then finds nothing to flush and goes on to the rename.
    m_file = nullptr;
    bool ok = std::fflush(f) == 0;
    // The data has to be on disk before the rename, or a crash could leave the target's name on an
    // incomplete file. EINVAL, which fsync gives for a file that cannot be synced, is let pass.
    if (ok && m_mode == Mode::Atomic) ok = fsync(fileno(f)) == 0 || errno == EINVAL;
    int saved = errno;
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) {
        errno = saved;
        std::string msg = "Ошибка записи файла «" + m_path + "»: " + systemErrorText(errno);
        if (!m_tmp.empty()) std::remove(m_tmp.c_str());
        m_tmp.clear();
        throw Error(msg);
    }
}

void LineWriter::commit() {
    stage();
    // Direct and Append files are already in place after stage(). In Atomic mode an empty m_tmp
    // means the rename is done, so a second commit() does nothing.
    if (m_mode == Mode::Atomic && !m_tmp.empty()) {
        if (std::rename(m_tmp.c_str(), m_path.c_str()) != 0) {
            std::string msg =
                "Не удалось записать файл «" + m_path + "»: " + systemErrorText(errno);
            std::remove(m_tmp.c_str());
            m_tmp.clear();
            throw Error(msg);
        }
        m_tmp.clear();
    }
}

void LineWriter::abandon() {
    if (m_file) std::fclose(m_file);
    m_file = nullptr;
    if (!m_tmp.empty()) std::remove(m_tmp.c_str());
    m_tmp.clear();
}

}  // namespace vocarta::text
