/*
 * Turns text in code page 866, KOI8-R, ISO 8859-5 or UTF-8 into Windows-1251, for a short preview
 * or for a whole book copied beside the original. The three byte code pages go through 128-cell
 * tables, while UTF-8 goes to utf8ToCp1251; recodeLine chooses between them for both paths.
 * Recoder::preview remembers the code page in m_cod and Recoder::write uses it later, so the
 * preview's choice decides how the book is written. Characters with no counterpart in a table
 * become '?', and recodeBook reports how many were lost.
 */
#include "library/recoder.h"

#include <array>
#include <filesystem>
#include <system_error>

#include "conversion/job_parameters.h"
#include "library/preview.h"
#include "text/cp1251.h"
#include "text/error.h"
#include "text/line_reader.h"
#include "text/line_writer.h"

namespace vocarta::library {

namespace {

using Table = std::array<unsigned char, 128>;

// Source bytes 0x80..0xFF -> Windows-1251. The letters are the standard ones; the other
// cells are this program's own one-to-one assignment and deliberately not the standards'
// (866 "°" F8 gives B6, "№" FC gives BA).
// clang-format off
constexpr Table kDos = {
    0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF,
    0xD0, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF,
    0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xEF,
    0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x8D, 0x8E, 0x8F,
    0x90, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A, 0x9B, 0x9C, 0x9D, 0x9E, 0x9F,
    0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xBE, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF,
    0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF,
    0xA8, 0xB8, 0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xBF, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD,
};

// KOI8-R does not keep the letters in alphabetical order, so no fixed offset works: 0xC0 is ю
// (0xFE) and 0xC1 is а (0xE0). Cells are indexed by the source byte minus 0x80.
constexpr Table kKoi = {
    0x94, 0x83, 0xAA, 0x8F, 0x90, 0xA9, 0x93, 0x84, 0x92, 0x91, 0x95, 0xAF, 0xAC, 0xAB, 0xAD, 0xAE,
    0x80, 0x81, 0x82, 0xB2, 0xBC, 0xBF, 0xB9, 0xB5, 0xB1, 0xB0, 0xBA, 0xB3, 0xB6, 0xBB, 0xB7, 0xB4,
    0x9D, 0x8A, 0xA5, 0xB8, 0xA6, 0x99, 0x88, 0x87, 0x8B, 0xA4, 0xA3, 0x98, 0x8E, 0x8D, 0x8C, 0x96,
    0x97, 0x9C, 0x85, 0xA8, 0x86, 0x89, 0xA1, 0xA2, 0x9B, 0x9F, 0xA0, 0x9A, 0xBE, 0xA7, 0x9E, 0xBD,
    0xFE, 0xE0, 0xE1, 0xF6, 0xE4, 0xE5, 0xF4, 0xE3, 0xF5, 0xE8, 0xE9, 0xEA, 0xEB, 0xEC, 0xED, 0xEE,
    0xEF, 0xFF, 0xF0, 0xF1, 0xF2, 0xF3, 0xE6, 0xE2, 0xFC, 0xFB, 0xE7, 0xF8, 0xFD, 0xF9, 0xF7, 0xFA,
    0xDE, 0xC0, 0xC1, 0xD6, 0xC4, 0xC5, 0xD4, 0xC3, 0xD5, 0xC8, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE,
    0xCF, 0xDF, 0xD0, 0xD1, 0xD2, 0xD3, 0xC6, 0xC2, 0xDC, 0xDB, 0xC7, 0xD8, 0xDD, 0xD9, 0xD7, 0xDA,
};
// clang-format on

// ISO 8859-5 has only the Russian letters in common with Windows-1251; 0 marks "lacking".
constexpr Table makeIso() {
    Table t{};
    // А..я lie in one unbroken run in both code pages, 0x10 apart: 0xB0 becomes 0xC0 (А) and 0xEF
    // becomes 0xFF (я). Ё and ё fall outside the run and are set below.
    for (int b = 0xB0; b <= 0xEF; ++b) t[b - 0x80] = static_cast<unsigned char>(b + 0x10);
    t[0xA1 - 0x80] = 0xA8;  // Ё
    t[0xF1 - 0x80] = 0xB8;  // ё
    return t;
}
constexpr Table kIso = makeIso();

// A null result means there is no table, as for UTF-8 and Windows-1251; recodeByte and Recode then
// turn every byte from 128 up into '?'.
const Table* tableOf(int src) {
    switch (src) {
        case kCodeDos:
            return &kDos;
        case kCodeKoi:
            return &kKoi;
        case kCodeIso:
            return &kIso;
        default:
            return nullptr;
    }
}

// Wider than tableOf: UTF-8 has no table but is still a source, since recodeLine sends it another
// way.
bool isSource(int src) {
    return src == kCodeDos || src == kCodeKoi || src == kCodeIso || src == kCodeUtf8;
}

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

}  // namespace

// The code page guess scores bytes through this too, and takes '?' for a byte that has no meaning
// in the source.
char recodeByte(unsigned char b, int src) {
    if (b < 128) return static_cast<char>(b);
    const Table* t = tableOf(src);
    unsigned char v = t ? (*t)[b - 128] : 0;
    return v ? static_cast<char>(v) : '?';
}

// One byte gives one byte, so the result has the length of the input. The count is added to *lost
// rather than stored, so the caller must start it at zero and can sum over many lines.
std::string Recode(std::string_view Char, int Src, std::size_t* lost) {
    std::string out(Char.size(), '\0');
    const Table* t = tableOf(Src);
    std::size_t missing = 0;
    for (std::size_t k = 0; k < Char.size(); ++k) {
        auto b = static_cast<unsigned char>(Char[k]);
        if (b < 128) {
            out[k] = Char[k];
            continue;
        }
        unsigned char v = t ? (*t)[b - 128] : 0;
        if (!v) ++missing;
        out[k] = v ? static_cast<char>(v) : '?';
    }
    if (lost) *lost += missing;
    return out;
}

std::string recodeLine(std::string_view line, int src, std::size_t* lost) {
    if (src != kCodeUtf8) return Recode(line, src, lost);
    // A fresh counter keeps the adding rule of Recode here as well, whatever total the caller
    // already holds.
    std::size_t missing = 0;
    std::string out = text::utf8ToCp1251(line, &missing);
    if (lost) *lost += missing;
    return out;
}

RecodePreview Recoder::preview(const std::string& bookPath, int c) {
    // Set before the checks, so the chosen code page stays for write even when no book is selected
    // or reading fails.
    m_cod = c;
    RecodePreview out;
    if (bookPath.empty()) {
        out.error = "Книга не выбрана: сначала выделите файл в списке библиотеки";
        return out;
    }
    auto lines =
        readPreview(bookPath, kPreviewLines, [c](std::string_view line, std::size_t chunkNumber) {
            // Only the very start of the book can hold the byte-order mark. It has to go before
            // recoding, or it would be treated as a character of the first line.
            if (c == kCodeUtf8 && chunkNumber == 0 && line.substr(0, kUtf8Bom.size()) == kUtf8Bom)
                line.remove_prefix(kUtf8Bom.size());
            return recodeLine(line, c);
        });
    out.lines = std::move(lines.lines);
    out.error = std::move(lines.error);
    if (!out.lines.empty()) {
        try {
            out.size = text::fileSize(bookPath);
        } catch (const Error& e) {
            // An error from the reading came first and is kept; a failed size query is reported
            // only when there is none.
            if (out.error.empty()) out.error = e.what();
        }
    }
    return out;
}

// The copy goes into the book's own folder, so a book given as a bare name yields a relative path.
std::string recodedCopyPath(const std::string& bookPath) {
    namespace fs = std::filesystem;
    fs::path book(bookPath);
    const std::string title = conversion::titleFromFileName(book.filename().string());
    return (book.parent_path() / (title + ".win")).string();
}

RecodeResult recodeBook(const std::string& bookPath, int src) {
    namespace fs = std::filesystem;
    if (src == kCodeNone)
        throw Error("Не выбрана кодировка исходного файла: нажмите «DOS», «KOI» или «ISO»");
    if (src == kCodeWindows)
        throw Error("Книга уже в кодировке Windows-1251, перекодировать нечего");
    if (src == kCodeUtf16Le || src == kCodeUtf16Be)
        throw Error("Книга в кодировке " + codePageName(src) +
                    ": её перекодирует команда import (vocarta-cli import «" + bookPath + "»)");
    // Catches what the tests above leave, such as 4. They come first because each has advice of
    // its own to give.
    if (!isSource(src))
        throw Error("Неизвестная кодировка исходного файла: " + std::to_string(src));
    if (bookPath.empty())
        throw Error("Книга не выбрана: сначала выделите файл в списке библиотеки");

    RecodeResult result;
    result.path = recodedCopyPath(bookPath);
    text::LineReader reader(bookPath);
    // Recoding a book named like its own copy (my.win) would replace the only original.
    std::error_code ec;
    // Compares the files themselves, not the spelling of the paths, so a link to the book is
    // caught too. When no copy exists yet the call returns false and sets ec, which is ignored on
    // purpose.
    if (fs::equivalent(bookPath, result.path, ec))
        throw Error("Копия «" + result.path + "» заменила бы саму книгу; переименуйте книгу");

    text::LineWriter writer(result.path, text::LineWriter::Mode::Atomic);
    std::string line;
    std::size_t lost = 0;
    while (reader.next(line)) {
        std::string_view v(line);
        // result.lines is still 0 only on the first line, so it must be raised after this test.
        if (src == kCodeUtf8 && result.lines == 0 && v.substr(0, kUtf8Bom.size()) == kUtf8Bom)
            v.remove_prefix(kUtf8Bom.size());
        writer.writeLine(recodeLine(v, src, &lost));
        ++result.lines;
    }
    // Reached only once every line is written; an exception on the way skips the commit.
    writer.commit();
    result.lost = lost;
    return result;
}

RecodeResult Recoder::write(const std::string& folder, const std::string& fileName) const {
    // Must be tested here: a folder joined with an empty name is not an empty path, so the check
    // in recodeBook would miss it.
    if (fileName.empty())
        throw Error("Книга не выбрана: сначала выделите файл в списке библиотеки");
    return recodeBook((std::filesystem::path(folder) / fileName).string(), m_cod);
}

}  // namespace vocarta::library
