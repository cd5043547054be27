#include "conversion/cut_record.h"

#include <charconv>
#include <chrono>
#include <filesystem>
#include <random>

#include "conversion/conversion_state.h"
#include "text/error.h"
#include "text/line_reader.h"
#include "text/line_writer.h"

namespace fs = std::filesystem;

namespace vocarta::conversion {

namespace {

constexpr const char* kHeader = "vocarta-cut 1";
constexpr std::uint64_t kMaxRecordBytes = 64 * 1024;

std::string recordPath(const std::string& bookFolder) {
    return (fs::path(bookFolder) / kCutRecordName).string();
}

}  // namespace

std::string newCutId() {
    std::random_device device;
    std::uint64_t v = (static_cast<std::uint64_t>(device()) << 32) ^ device();
    // random_device may be a fixed sequence on some systems: the clock tells two runs apart.
    v ^= static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    char hex[17];
    static const char digits[] = "0123456789abcdef";
    for (int k = 15; k >= 0; --k, v >>= 4) hex[k] = digits[v & 15];
    hex[16] = '\0';
    return hex;
}

void writeCutRecord(const std::string& bookFolder, const CutRecord& record) {
    text::LineWriter out(recordPath(bookFolder), text::LineWriter::Mode::Atomic);
    out.writeLine(kHeader);
    out.writeLine("id " + record.id);
    out.writeLine("chunks " + std::to_string(record.chunks));
    // A path with a line break cannot be one line: the book is then not known.
    if (record.source.find_first_of("\r\n") == std::string::npos)
        out.writeLine("source " + record.source);
    out.commit();
}

std::optional<CutRecord> readCutRecord(const std::string& bookFolder) {
    const std::string path = recordPath(bookFolder);
    std::error_code ec;
    if (!fs::is_regular_file(path, ec) || fs::file_size(path, ec) > kMaxRecordBytes)
        return std::nullopt;
    try {
        text::LineReader in(path);
        std::string line;
        if (!in.next(line) || line != kHeader) return std::nullopt;
        CutRecord r;
        bool counted = false;
        while (in.next(line)) {
            if (line.rfind("id ", 0) == 0) {
                r.id = line.substr(3);
            } else if (line.rfind("chunks ", 0) == 0) {
                const char* b = line.data() + 7;
                const char* e = line.data() + line.size();
                auto [p, err] = std::from_chars(b, e, r.chunks);
                counted = err == std::errc() && p == e && r.chunks > 0;
            } else if (line.rfind("source ", 0) == 0) {
                r.source = line.substr(7);
            }
        }
        if (r.id.empty() || !counted) return std::nullopt;
        return r;
    } catch (const Error&) {
        return std::nullopt;
    }
}

std::string resumeCutMismatch(const ResumePoint& point, const std::string& bookFolder,
                              const std::string& resumePath) {
    const std::optional<CutRecord> cut = readCutRecord(bookFolder);
    if (!cut) return {};
    const bool same = point.cut.empty() ? point.lastNomer == cut->chunks
                                        : point.cut == cut->id && point.lastNomer == cut->chunks;
    if (same) return {};
    return "Файл продолжения «" + resumePath + "» записан для прежней нарезки книги «" +
           point.nazvanie + "» (фрагментов " + std::to_string(point.lastNomer) +
           "), а папку книги «" + bookFolder + "» с тех пор подготовили заново (фрагментов " +
           std::to_string(cut->chunks) +
           "): по нему озвучились бы не те фрагменты, ничего не озвучено. Начните обработку "
           "книги заново (vocarta-cli convert КНИГА) или продолжайте из того каталога, где "
           "книгу подготовили последний раз";
}

bool sameBook(const std::string& a, const std::string& b) {
    if (a == b) return true;
    std::error_code ec;
    if (fs::equivalent(a, b, ec)) return true;
    const fs::path ca = fs::weakly_canonical(a, ec);
    if (ec) return false;
    const fs::path cb = fs::weakly_canonical(b, ec);
    return !ec && ca == cb;
}

std::string bookTitleFor(const std::string& Dest, const std::string& title,
                         const std::string& source) {
    std::error_code ec;
    for (int k = 1;; ++k) {
        const std::string name = k == 1 ? title : title + " (" + std::to_string(k) + ")";
        const std::string folder = Dest + name;
        if (!fs::exists(fs::symlink_status(folder, ec))) return name;
        // The title's own name taken by a file: the preparation says so.
        if (!fs::is_directory(folder, ec)) {
            if (k == 1) return name;
            continue;
        }
        const std::optional<CutRecord> cut = readCutRecord(folder);
        if (!cut || cut->source.empty() || source.empty() || sameBook(cut->source, source))
            return name;
    }
}

}  // namespace vocarta::conversion
