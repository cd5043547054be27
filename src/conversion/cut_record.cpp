/*
 * Keeps a small text record in the book folder telling which cut of the book its chunk files
 * belong to, and uses it to judge whether a run may resume and which folder a title gets. An
 * absent or unusable record reads as nothing, and the callers answer that differently:
 * resumeCutMismatch() raises no objection, bookResumePoint() throws, and bookTitleFor() accepts
 * the folder.
 */
#include "conversion/cut_record.h"

#include <charconv>
#include <chrono>
#include <filesystem>
#include <random>

#include "conversion/conversion_state.h"
#include "text/error.h"
#include "text/fnv_hash.h"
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
    // Two draws fill the upper and lower halves of the 64-bit value.
    std::uint64_t v = (static_cast<std::uint64_t>(device()) << 32) ^ device();
    // random_device may be a fixed sequence on some systems: the clock tells two runs apart.
    v ^= static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    return text::Fnv1a::hexDigits(v);
}

void writeCutRecord(const std::string& bookFolder, const CutRecord& record) {
    text::LineWriter out(recordPath(bookFolder), text::LineWriter::Mode::Atomic);
    out.writeLine(kHeader);
    out.writeLine("id " + record.id);
    out.writeLine("chunks " + std::to_string(record.chunks));
    // A path with a line break cannot be one line: the book is then not known.
    if (record.source.find_first_of("\r\n") == std::string::npos)
        out.writeLine("source " + record.source);
    // Only a positive place is written, since the reader ignores others.
    if (record.next > 0) out.writeLine("next " + std::to_string(record.next));
    out.commit();
}

std::optional<CutRecord> readCutRecord(const std::string& bookFolder) {
    const std::string path = recordPath(bookFolder);
    std::error_code ec;
    // Neither call throws with an error code given. If file_size() fails it returns the largest
    // value of its type, which is over the limit, so that case also ends as no record.
    if (!fs::is_regular_file(path, ec) || fs::file_size(path, ec) > kMaxRecordBytes)
        return std::nullopt;
    try {
        text::LineReader in(path);
        std::string line;
        if (!in.next(line) || line != kHeader) return std::nullopt;
        CutRecord r;
        bool counted = false;
        // Lines may come in any order and unknown ones are skipped. When a key is repeated, the
        // later id or source replaces the earlier one.
        while (in.next(line)) {
            if (line.rfind("id ", 0) == 0) {
                r.id = line.substr(3);
            } else if (line.rfind("chunks ", 0) == 0) {
                const char* b = line.data() + 7;
                const char* e = line.data() + line.size();
                auto [p, err] = std::from_chars(b, e, r.chunks);
                // from_chars() stops at the first non-digit, so "12x" parses as 12; requiring p ==
                // e rejects it. Without a valid count the whole record is dropped below.
                counted = err == std::errc() && p == e && r.chunks > 0;
            } else if (line.rfind("source ", 0) == 0) {
                r.source = line.substr(7);
            } else if (line.rfind("next ", 0) == 0) {
                const char* b = line.data() + 5;
                const char* e = line.data() + line.size();
                // Parsed into a local so that a bad number leaves r.next alone: a damaged place
                // does not cost the rest of the record.
                int next = 0;
                auto [p, err] = std::from_chars(b, e, next);
                if (err == std::errc() && p == e && next > 0) r.next = next;
            }
        }
        if (r.id.empty() || !counted) return std::nullopt;
        // A place past the end is forgotten, for example next 12 with 10 chunks; bookResumePoint()
        // then starts from chunk 1.
        if (r.next > r.chunks) r.next = 0;
        return r;
    } catch (const Error&) {
        return std::nullopt;
    }
}

// Returns an empty string when the resume point fits the folder, otherwise the message for the
// user.
std::string resumeCutMismatch(const ResumePoint& point, const std::string& bookFolder,
                              const std::string& resumePath) {
    const std::optional<CutRecord> cut = readCutRecord(bookFolder);
    if (!cut) return {};
    // A resume point without a cut id can be compared by chunk count alone; with one, both id and
    // count must agree.
    const bool same = point.cut.empty() ? point.lastChunk == cut->chunks
                                        : point.cut == cut->id && point.lastChunk == cut->chunks;
    if (same) return {};
    return "Файл продолжения «" + resumePath + "» записан для прежней нарезки книги «" +
           point.bookName + "» (фрагментов " + std::to_string(point.lastChunk) +
           "), а папку книги «" + bookFolder + "» с тех пор подготовили заново (фрагментов " +
           std::to_string(cut->chunks) +
           "): по нему озвучились бы не те фрагменты, ничего не озвучено. Начните обработку "
           "книги заново (vocarta-cli convert КНИГА) или продолжайте из того каталога, где "
           "книгу подготовили последний раз";
}

ResumePoint bookResumePoint(const std::string& bookFolder) {
    const std::optional<CutRecord> cut = readCutRecord(bookFolder);
    if (!cut)
        throw Error("В папке «" + bookFolder + "» нет записи о нарезке книги «" +
                    std::string(kCutRecordName) +
                    "»: это не папка книги или её подготовила прежняя версия программы. "
                    "Продолжайте по файлу продолжения (vocarta-cli continue без папки) или "
                    "начните обработку книги заново");
    // The folder is where it is now, whatever it was called when the book was prepared.
    fs::path folder = fs::absolute(bookFolder).lexically_normal();
    // A trailing slash survives normalising: "/books/Title/" has an empty filename, and its
    // parent_path() is "/books/Title". Without this step the title returned below would be empty.
    if (folder.filename().empty()) folder = folder.parent_path();
    // Without a recorded place the whole book is walked: finished chunks are only skipped.
    return {cut->next > 0 ? cut->next : 1, cut->chunks, folder.parent_path().string(),
            folder.filename().string(), cut->id};
}

bool sameBook(const std::string& a, const std::string& b) {
    if (a == b) return true;
    std::error_code ec;
    // Recognises one file reached by two paths, such as through a link, but gives false when the
    // files do not exist.
    if (fs::equivalent(a, b, ec)) return true;
    // Accepts paths whose last parts are missing, so a book that has since been removed can still
    // be matched by its resolved path.
    const fs::path ca = fs::weakly_canonical(a, ec);
    if (ec) return false;
    const fs::path cb = fs::weakly_canonical(b, ec);
    return !ec && ca == cb;
}

std::string bookTitleFor(const std::string& Dest, const std::string& title,
                         const std::string& source) {
    std::error_code ec;
    // Tries "Title", "Title (2)", "Title (3)" and so on, until a name is free or its folder may
    // hold this same book.
    for (int k = 1;; ++k) {
        const std::string name = k == 1 ? title : title + " (" + std::to_string(k) + ")";
        const std::string folder = Dest + name;
        // symlink_status() does not follow links, so a dangling link counts as a taken name.
        if (!fs::exists(fs::symlink_status(folder, ec))) return name;
        // The title's own name taken by a file: the preparation says so.
        if (!fs::is_directory(folder, ec)) {
            if (k == 1) return name;
            continue;
        }
        const std::optional<CutRecord> cut = readCutRecord(folder);
        // Only two known and different sources move on to the next number. If either is unknown,
        // the existing folder is reused.
        if (!cut || cut->source.empty() || source.empty() || sameBook(cut->source, source))
            return name;
    }
}

}  // namespace vocarta::conversion
