/*
 * Opens a file and judges it by its descriptor rather than its path, so what was checked is what
 * will be read. Only after the type and size pass is the descriptor wrapped in a FILE. Failures
 * throw, and the descriptor is closed first if it was opened.
 */
#include "text/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "text/error.h"
#include "text/system_error.h"

namespace vocarta::text {

std::FILE* openInputFile(const std::string& path, std::uint64_t maxBytes) {
    // O_NONBLOCK: a FIFO opens at once instead of waiting for a writer; it is refused below.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw Error("Не удалось открыть файл «" + path + "»: " + systemErrorText(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // errno is saved because close may overwrite it before the message is built.
        const int why = errno;
        ::close(fd);
        throw Error("Не удалось открыть файл «" + path + "»: " + systemErrorText(why));
    }
    // Folders are tested first to get their own message. A size equal to maxBytes is still
    // accepted, and the sizes shown are rounded down to whole units of 2^20 bytes.
    std::string refusal;
    if (S_ISDIR(st.st_mode))
        refusal = "Не удалось открыть файл «" + path + "»: это папка";
    else if (!S_ISREG(st.st_mode))
        refusal = "«" + path +
                  "» — не обычный файл (устройство, канал или сокет): читаются только "
                  "обычные файлы";
    else if (static_cast<std::uint64_t>(st.st_size) > maxBytes)
        refusal = "Файл «" + path + "» слишком велик: " +
                  std::to_string(static_cast<std::uint64_t>(st.st_size) >> 20) +
                  " МБ, читаются файлы до " + std::to_string(maxBytes >> 20) + " МБ";
    if (!refusal.empty()) {
        ::close(fd);
        throw Error(refusal);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // On success the stream owns the descriptor and fclose closes both; on failure it must still
    // be closed here.
    std::FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        const int why = errno;
        ::close(fd);
        throw Error("Не удалось открыть файл «" + path + "»: " + systemErrorText(why));
    }
    return f;
}

}  // namespace vocarta::text
