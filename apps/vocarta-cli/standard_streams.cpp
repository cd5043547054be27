/*
 * Bridges the standard streams and the path-based rest of the program. A TemporaryFile supplies a
 * path in a private folder; standard input is drained into it up to a limit, or a finished file is
 * copied from its path to a stream. The TemporaryFile must outlive each use of its path, since its
 * destructor deletes the folder with everything in it.
 */
#include "standard_streams.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>

#include "text/error.h"
#include "text/system_error.h"

namespace vocarta::cli {

namespace fs = std::filesystem;

TemporaryFile::TemporaryFile(const std::string& name) {
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    if (ec) base = "/tmp";
    // mkdtemp overwrites the X characters in place, so the template has to be a writable string;
    // afterwards it holds the real folder name.
    std::string templ = (base / "vocarta-stdio-XXXXXX").string();
    if (!::mkdtemp(templ.data()))
        throw Error("Не удалось создать временную папку в «" + base.string() +
                    "»: " + systemErrorText(errno) +
                    ". Укажите в TMPDIR папку, в которую можно "
                    "записывать");
    m_folder = templ;
    m_path = (fs::path(m_folder) / name).string();
}

TemporaryFile::~TemporaryFile() {
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(m_folder, ec);
}

void saveStandardInput(const TemporaryFile& file, std::uint64_t maxBytes) {
    std::FILE* f = std::fopen(file.path().c_str(), "wb");
    if (!f)
        throw Error("Не удалось записать стандартный ввод во временный файл «" + file.path() +
                    "»: " + systemErrorText(errno));
    char buf[64 * 1024];
    std::uint64_t total = 0;
    bool tooLong = false, writeFailed = false;
    // The loop only records what went wrong, and the throwing waits until the file is closed.
    // errno is copied at once because fclose may change it.
    int why = 0;
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            why = errno;
            break;
        }
        if (got == 0) break;
        total += static_cast<std::uint64_t>(got);
        // Counted before writing, so the file never grows past the limit. With a limit of 100000
        // and two reads of 65536 bytes, the total of 131072 stops the loop with only the first
        // block written; exactly 100000 bytes would pass.
        if (total > maxBytes) {
            tooLong = true;
            break;
        }
        if (std::fwrite(buf, 1, static_cast<std::size_t>(got), f) !=
            static_cast<std::size_t>(got)) {
            writeFailed = true;
            why = errno;
            break;
        }
    }
    // Buffered bytes may reach the disk only here, so a full disk can show up as a failed close.
    // An earlier error keeps its own cause.
    if (std::fclose(f) != 0 && !writeFailed && !why) {
        writeFailed = true;
        why = errno;
    }
    if (tooLong)
        throw Error("Со стандартного ввода пришло больше " +
                    std::to_string(maxBytes / (1024 * 1024)) + " МБ — это не книга");
    if (writeFailed)
        throw Error("Не удалось записать стандартный ввод во временный файл «" + file.path() +
                    "»: " + systemErrorText(why));
    if (why) throw Error("Ошибка чтения стандартного ввода: " + systemErrorText(why));
}

void copyFileTo(const std::string& path, std::ostream& out) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) throw Error("Не удалось открыть файл «" + path + "»: " + systemErrorText(errno));
    char buf[64 * 1024];
    std::size_t got = 0;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0 && out)
        out.write(buf, static_cast<std::streamsize>(got));
    // fread returns 0 at the end of the file and on an error alike; ferror tells them apart.
    const bool bad = std::ferror(f);
    const int why = errno;
    std::fclose(f);
    if (bad) throw Error("Ошибка чтения файла «" + path + "»: " + systemErrorText(why));
}

}  // namespace vocarta::cli
