/*
 * Opens a zip file through libzip and unpacks entries into memory by name. All reads on one object
 * draw on a single byte budget, so the cap limits the total and not each entry. Each read checks
 * the declared size first, then counts the bytes as they come out. Failures are thrown as Error
 * with a Russian message, but a missing entry is an ordinary empty result.
 */
#include "import/zip_archive.h"

#include <zip.h>

#include "text/error.h"

namespace vocarta::import {

namespace {
// Integer division rounds down, so anything under one megabyte reads as 0.
std::string megabytes(std::uint64_t bytes) {
    return std::to_string(bytes / (1024 * 1024)) + " МБ";
}
}  // namespace

// The destructor does not run when a constructor throws, but a failed zip_open returns null, so
// there is no handle to close.
ZipArchive::ZipArchive(const std::string& path, std::uint64_t maxUnpacked)
    : m_path(path), m_max(maxUnpacked), m_left(maxUnpacked) {
    int error = 0;
    m_zip = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (!m_zip) {
        if (error == ZIP_ER_NOZIP || error == ZIP_ER_INCONS)
            throw Error("Файл «" + path + "» не является zip-архивом или повреждён");
        if (error == ZIP_ER_OPEN || error == ZIP_ER_READ || error == ZIP_ER_NOENT)
            throw Error("Не удалось открыть файл «" + path + "»");
        throw Error("Не удалось прочитать zip-архив «" + path + "» (ошибка libzip " +
                    std::to_string(error) + ")");
    }
}

ZipArchive::~ZipArchive() {
    // Discarding closes the archive without writing anything back to it.
    if (m_zip) zip_discard(m_zip);
}

std::vector<std::string> ZipArchive::names() const {
    std::vector<std::string> v;
    const zip_int64_t n = zip_get_num_entries(m_zip, 0);
    // Entries whose name cannot be had are skipped, so a position in the result need not be the
    // entry's index in the archive.
    for (zip_int64_t k = 0; k < n; ++k)
        if (const char* name = zip_get_name(m_zip, static_cast<zip_uint64_t>(k), ZIP_FL_ENC_GUESS))
            v.emplace_back(name);
    return v;
}

bool ZipArchive::has(const std::string& name) const {
    return zip_name_locate(m_zip, name.c_str(), ZIP_FL_ENC_GUESS) >= 0;
}

// Bytes spent are not given back, even when the same entry is read twice. With a cap of 200 MB, a
// 150 MB entry leaves 50, and a 60 MB one after it is refused.
std::optional<std::string> ZipArchive::read(const std::string& name) {
    const zip_int64_t index = zip_name_locate(m_zip, name.c_str(), ZIP_FL_ENC_GUESS);
    if (index < 0) return std::nullopt;
    const auto bomb = [&] {
        return Error("Архив «" + m_path + "» распаковывается больше чем в " + megabytes(m_max) +
                     " — это не книга (возможно, «zip-бомба»); чтение прекращено");
    };
    zip_stat_t st;
    // Marks all fields as not valid, so if the stat call fails the size tests here and below are
    // simply passed over.
    zip_stat_init(&st);
    // Refuses an oversized entry before unpacking anything, and keeps the reserve below within the
    // remaining budget. An entry of exactly m_left bytes still passes.
    if (zip_stat_index(m_zip, static_cast<zip_uint64_t>(index), 0, &st) == 0 &&
        (st.valid & ZIP_STAT_SIZE) && st.size > m_left)
        throw bomb();
    zip_file_t* f = zip_fopen_index(m_zip, static_cast<zip_uint64_t>(index), 0);
    // From here on `f` is closed by hand before each throw.
    if (!f) {
        const int code = zip_error_code_zip(zip_get_error(m_zip));
        if (code == ZIP_ER_ENCRNOTSUPP || code == ZIP_ER_NOPASSWD)
            throw Error("Файл «" + name + "» в архиве «" + m_path + "» зашифрован");
        throw Error("Не удалось распаковать «" + name + "» из архива «" + m_path + "»");
    }
    std::string data;
    // The size in the header is only a claim: the cap holds for what really comes out.
    if ((st.valid & ZIP_STAT_SIZE) && st.size > 0) data.reserve(static_cast<std::size_t>(st.size));
    char buf[1 << 16];
    for (;;) {
        const zip_int64_t got = zip_fread(f, buf, sizeof buf);
        if (got < 0) {
            zip_fclose(f);
            throw Error("Архив «" + m_path + "» повреждён: не удалось распаковать «" + name + "»");
        }
        if (got == 0) break;
        // Compared before subtracting, because m_left is unsigned and would wrap to a huge
        // allowance.
        if (static_cast<std::uint64_t>(got) > m_left) {
            zip_fclose(f);
            throw bomb();
        }
        m_left -= static_cast<std::uint64_t>(got);
        data.append(buf, static_cast<std::size_t>(got));
    }
    zip_fclose(f);
    return data;
}

}  // namespace vocarta::import
