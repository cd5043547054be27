/*
 * Turns a book file into lines of Windows-1251 text plus metadata, chapter marks and a cover, and
 * writes these to disk. importBook() picks a format from the file name, lets readBook() correct it
 * from the bytes, and collects body and notes in two separate BookText objects that are joined at
 * the end. The FB2, EPUB and HTML parsers are called through detail::, while plain text is decoded
 * here. writeImportedBook() puts the result on disk, and importForConversion() runs both steps
 * inside a book folder after its title checks.
 */
#include "import/book_import.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

#include "conversion/conversion_state.h"
#include "conversion/cut_record.h"
#include "conversion/job_parameters.h"
#include "conversion/resume_file.h"
#include "import/markup.h"
#include "import/zip_archive.h"
#include "library/code_page.h"
#include "library/recoder.h"
#include "text/cp1251.h"
#include "text/error.h"
#include "text/line_writer.h"
#include "text/system_error.h"

namespace vocarta::import {

namespace fs = std::filesystem;

namespace {

// Works byte by byte, so the result is as long as the input; defaultImportPath() relies on that
// when it cuts an extension found in the lowered name off the original one. The cast to unsigned
// char is needed because tolower() is undefined for negative values, which the bytes of a Cyrillic
// name are where char is signed.
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool endsWith(const std::string& s, std::string_view end) {
    // The size test must come first: without it the subtraction would wrap for a string shorter
    // than the ending.
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// The signature of a zip local file header, with which an ordinary zip archive that has entries
// begins.
constexpr std::string_view kZipMagic = "PK\x03\x04";

// The refusals every book file gets before it is read: missing, a folder, a device or a
// pipe (which could be endless), or larger than any book.
void checkBookFile(const std::string& path) {
    std::error_code ec;
    // status() follows symbolic links, so a link to a regular file passes and a link to a folder
    // is refused as a folder.
    const auto st = fs::status(path, ec);
    if (ec || !fs::exists(st)) throw Error("Книга «" + path + "» не найдена");
    if (fs::is_directory(st)) throw Error("«" + path + "» — это папка, а не файл книги");
    if (!fs::is_regular_file(st))
        throw Error("«" + path +
                    "» — не обычный файл (устройство или канал), книгой он быть не может");
    const auto size = fs::file_size(path, ec);
    // A size that cannot be read is no refusal here. The limit itself is allowed: a file of
    // exactly kMaxBookBytes passes.
    if (!ec && size > kMaxBookBytes)
        throw Error("Файл «" + path + "» больше " + std::to_string(kMaxBookBytes / (1024 * 1024)) +
                    " МБ — это не книга");
}

std::string readBookFile(const std::string& path) {
    // The size limit is checked before the buffer below is allocated, so the file's size cannot
    // ask for more than kMaxBookBytes unless the file grows in between.
    checkBookFile(path);
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) throw Error("Не удалось открыть файл «" + path + "»: " + systemErrorText(errno));
    std::string data(static_cast<std::size_t>(ec ? 0 : size), '\0');
    std::size_t got = std::fread(data.data(), 1, data.size(), f);
    const bool bad = std::ferror(f);
    // Saved before fclose(), which may change errno.
    const int why = errno;
    std::fclose(f);
    if (bad) throw Error("Ошибка чтения файла «" + path + "»: " + systemErrorText(why));
    // The file may have shrunk since its size was taken; without this the text would end in NUL
    // bytes.
    data.resize(got);
    return data;
}

// Appends one code point in one to four bytes. U+041F is below 0x800: 0x41F >> 6 is 0x10, giving
// 0xD0, and the low six bits 0x1F give 0x9F. Surrogates are not filtered here; utf16ToUtf8()
// replaces them before the call.
void putUtf8(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | cp >> 18);
        out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Drops a byte order mark of either order, but the order used for reading is the caller's
// `bigEndian`, not the mark's. An odd last byte is ignored.
std::string utf16ToUtf8(std::string_view b, bool bigEndian) {
    if (b.size() >= 2 && (b.substr(0, 2) == "\xFF\xFE" || b.substr(0, 2) == "\xFE\xFF"))
        b.remove_prefix(2);
    std::string out;
    out.reserve(b.size());
    auto unit = [&](std::size_t k) -> char32_t {
        const auto lo = static_cast<unsigned char>(b[bigEndian ? k + 1 : k]);
        const auto hi = static_cast<unsigned char>(b[bigEndian ? k : k + 1]);
        return static_cast<char32_t>(hi << 8 | lo);
    };
    for (std::size_t k = 0; k + 1 < b.size(); k += 2) {
        char32_t u = unit(k);
        // A high surrogate is joined with the next unit when that is a low one: D83D DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The bound k + 3 keeps both bytes of the second
        // unit inside the buffer.
        if (u >= 0xD800 && u <= 0xDBFF && k + 3 < b.size()) {
            const char32_t low = unit(k + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                putUtf8(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00), out);
                // Together with the loop's own step this passes over both units of the pair.
                k += 2;
                continue;
            }
        }
        // A surrogate without its partner becomes U+FFFD, since UTF-8 has no valid form for it.
        // The unit after it is then read on its own.
        putUtf8(u >= 0xD800 && u <= 0xDFFF ? 0xFFFD : u, out);
    }
    return out;
}

// Brings every code page to UTF-8 first, so that one loop splits the lines and BookText gets the
// same encoding whatever the file was in. A `given` code page replaces the guess but not the
// binary check before it.
void readPlainText(const std::string& bytes, const std::string& path, std::optional<int> given,
                   BookText& out, ImportedBook& book) {
    if (library::looksBinary(bytes))
        throw Error("Файл «" + path +
                    "» по большей части не текст (похоже на картинку, архив или программу)");
    const int code = given ? *given : library::guessCodePage(bytes);
    book.codePage = library::codePageName(code);
    std::string utf8;
    if (code == library::kCodeUtf16Le || code == library::kCodeUtf16Be) {
        utf8 = utf16ToUtf8(bytes, code == library::kCodeUtf16Be);
    } else if (code == library::kCodeUtf8) {
        utf8 = bytes.substr(bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0);
    } else if (code == library::kCodeWindows) {
        utf8 = text::cp1251ToUtf8(bytes);
    } else {
        // Other 8-bit code pages take two steps: recoded to Windows-1251, then to UTF-8 as a
        // Windows-1251 file would be.
        utf8 = text::cp1251ToUtf8(library::recodeLine(bytes, code));
    }
    // CR LF, LF or a lone CR each end a line; a last line end adds no empty line.
    std::string_view s = utf8;
    while (!s.empty()) {
        const std::size_t end = s.find_first_of("\r\n");
        if (end == std::string_view::npos) {
            out.plainLine(s);
            break;
        }
        out.plainLine(s.substr(0, end));
        // For "a\r\nb" `end` is 1 and 2 is skipped, leaving "b"; skipping 1 would leave the LF to
        // make an empty line. The size test covers a CR that is the last byte.
        const std::size_t skip = s[end] == '\r' && end + 1 < s.size() && s[end + 1] == '\n' ? 2 : 1;
        s.remove_prefix(end + skip);
    }
}

// An archive: an EPUB when it says so, a zipped FB2 when it holds one.
void readArchive(const std::string& path, BookText& out, BookText& notes, ImportedBook& book) {
    // The contents decide and book.format is overwritten: a file named .epub that holds just an
    // FB2 is imported as Fb2Zip. The EPUB test goes first, so an EPUB that also contains an .fb2
    // entry stays an EPUB.
    ZipArchive zip(path);
    if (zip.has("META-INF/container.xml") || zip.has("mimetype")) {
        book.format = BookFormat::Epub;
        detail::readEpub(path, out, notes, book);
        return;
    }
    // The first .fb2 entry in the archive's order is the book; later ones are not read.
    for (const std::string& name : zip.names()) {
        if (!endsWith(lower(name), ".fb2")) continue;
        auto bytes = zip.read(name);
        book.format = BookFormat::Fb2Zip;
        detail::readFb2(*bytes, path + ":" + name, out, notes, book);
        return;
    }
    throw Error("Архив «" + path + "» не содержит книги: в нём нет ни FB2, ни EPUB");
}

// `s` cut to `maxChars` characters (UTF-8), ending in "…" when cut; true when it was.
bool cutToLength(std::string& s, std::size_t maxChars) {
    // With maxChars 4, "abcdef" sets `cut` to 3 at "d" and stops at "e", the fifth character;
    // "abc" and the ellipsis make four. "abcd" also sets `cut`, but the count stays at 4 and the
    // string is left as it was. maxChars must be at least 1, or maxChars - 1 wraps.
    std::size_t chars = 0, k = 0;
    std::size_t cut = std::string::npos;  // where the first maxChars - 1 characters end
    for (; k < s.size(); ++k) {
        // UTF-8 continuation bytes (10xxxxxx) are not counted, so `cut` falls on the first byte of
        // a character and never splits one.
        if ((static_cast<unsigned char>(s[k]) & 0xC0) == 0x80) continue;
        if (chars == maxChars - 1) cut = k;
        if (++chars > maxChars) break;
    }
    if (chars <= maxChars) return false;
    s.resize(cut);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\n')) s.pop_back();
    s += "…";
    return true;
}

// A title, author or series of a broken or hostile book can be megabytes long: the tags,
// the playlist and the metadata file take them as they are.
void capMetadata(BookMetadata& m, std::vector<std::string>& warnings) {
    bool cut = cutToLength(m.title, kMaxMetadataChars);
    // The call stands to the left of ||, here and in the loop below: the other way round, an
    // earlier cut would short-circuit it and leave this field at full length.
    cut = cutToLength(m.series, kMaxMetadataChars) || cut;
    if (m.authors.size() > kMaxAuthors) {
        m.authors.resize(kMaxAuthors);
        cut = true;
    }
    for (std::string& a : m.authors) cut = cutToLength(a, kMaxMetadataChars) || cut;
    if (cut)
        warnings.push_back(
            "Сведения о книге слишком длинные: название, авторы и серия сокращены "
            "до " +
            std::to_string(kMaxMetadataChars) + " знаков, авторов оставлено не больше " +
            std::to_string(kMaxAuthors));
}

void readBook(const std::string& path, std::optional<int> codePage, BookText& out, BookText& notes,
              ImportedBook& book) {
    // Formats that are archives by name are not loaded into memory here; just the checks are run,
    // and ZipArchive opens the path itself.
    if (book.format == BookFormat::Fb2Zip || book.format == BookFormat::Epub) {
        checkBookFile(path);
        readArchive(path, out, notes, book);
        return;
    }
    const std::string bytes = readBookFile(path);
    // A file taken for plain text is not tested for the zip signature, so an archive with an
    // unknown extension goes to readPlainText() and its binary check.
    if (book.format != BookFormat::PlainText && bytes.compare(0, 4, kZipMagic) == 0) {
        readArchive(path, out, notes, book);  // a zipped FB2 that kept the bare name
    } else if (book.format == BookFormat::Fb2) {
        detail::readFb2(bytes, path, out, notes, book);
    } else if (book.format == BookFormat::Html) {
        detail::readHtml(bytes, path, out, notes, book);
    } else {
        readPlainText(bytes, path, codePage, out, book);
    }
}

}  // namespace

namespace {

// One row of the table from which formatOfName(), bookFileExtensions() and defaultImportPath() all
// take the e-book endings. Extensions must be in lower case, because they are compared with
// lowered names. No ending in the table is the tail of another, so the order of rows does not
// affect the match.
struct EbookExtension {
    std::string_view extension;
    BookFormat format;
};

// The e-book formats by the end of their file names.
constexpr EbookExtension kEbookExtensions[] = {
    {".fb2.zip", BookFormat::Fb2Zip}, {".fb2", BookFormat::Fb2},  {".epub", BookFormat::Epub},
    {".html", BookFormat::Html},      {".htm", BookFormat::Html}, {".xhtml", BookFormat::Html},
};

// The e-book extension `lowerName` ends in, or empty.
std::string_view ebookExtensionOf(const std::string& lowerName) {
    for (const auto& e : kEbookExtensions)
        if (endsWith(lowerName, e.extension)) return e.extension;
    return {};
}

}  // namespace

BookFormat formatOfName(const std::string& path) {
    // Just the last path component counts: "a.epub/b.txt" is plain text.
    const std::string name = lower(fs::path(path).filename().string());
    for (const auto& e : kEbookExtensions)
        if (endsWith(name, e.extension)) return e.format;
    return BookFormat::PlainText;
}

const std::vector<std::string>& bookFileExtensions() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const std::vector<std::string> all = [] {
        std::vector<std::string> v = {".txt"};
        for (const auto& e : kEbookExtensions) v.emplace_back(e.extension);
        return v;
    }();
    return all;
}

bool isBookFileName(const std::string& path) {
    const std::string name = lower(fs::path(path).filename().string());
    // The name must be longer than the extension, unlike in formatOfName(), which takes a bare
    // ".fb2" for an FB2 book.
    for (const auto& e : bookFileExtensions())
        if (name.size() > e.size() && endsWith(name, e)) return true;
    return false;
}

bool isEbookName(const std::string& path) {
    return formatOfName(path) != BookFormat::PlainText;
}

ImportedBook importBook(const std::string& path, const ImportOptions& options,
                        std::optional<int> codePage) {
    ImportedBook book;
    book.format = formatOfName(path);
    book.metadata.source = fs::path(path).filename().string();
    BookText out, notes;
    detail::resetEntityBudget();
    // The entity limit is reported as an ordinary Error that names the book, like the other
    // refusals.
    try {
        readBook(path, codePage, out, notes, book);
    } catch (const detail::EntityLimitExceeded& e) {
        throw Error("Книга «" + path + "» не импортирована: " + e.what());
    }
    capMetadata(book.metadata, book.warnings);
    // Notes are read in any case and dropped here unless asked for; a notes part without text adds
    // no heading either.
    if (options.notes && notes.textLines() > 0) {
        // Under «Примечания»: the notes' own leading heading when it says that; a marker in
        // another language («notes») gives way to ours.
        auto leadingHeading = [&notes]() -> const std::string* {
            // Finds the first line that is not empty and returns it if it is also the first
            // heading. The pointer goes into notes.lines(), so it must not be used after a line is
            // removed.
            std::size_t first = 0;
            while (first < notes.lines().size() && notes.lines()[first].empty()) ++first;
            const auto& h = notes.headingLines();
            return !h.empty() && h.front() == first ? &notes.lines()[first] : nullptr;
        };
        auto russian = [](const std::string* h) {
            return h && text::foldCase(*h) == text::cp("примечания");
        };
        if (const std::string* h = leadingHeading(); h && !russian(h) && detail::isNotesHeading(*h))
            notes.removeLine(static_cast<std::size_t>(h - notes.lines().data()));
        // Looked up again, because the removal above may have changed which line comes first.
        const bool own = russian(leadingHeading());
        out.emptyLine();
        if (!own) out.heading("Примечания");
        out.append(std::move(notes));
    }
    if (out.textLines() == 0) throw Error("В книге «" + path + "» нет текста: она пуста");
    while (!out.lines().empty() && out.lines().back().empty()) out.lines().pop_back();
    book.headings = out.headings();
    if (book.format != BookFormat::PlainText) {
        // FB2 says which headings begin chapters (its titles); EPUB and HTML headings all do.
        const bool fb2 = book.format == BookFormat::Fb2 || book.format == BookFormat::Fb2Zip;
        // Titles go out in UTF-8, while the lines of the book stay in Windows-1251.
        for (const auto& c : out.chapterStarts(!fb2))
            book.chapters.push_back({c.line, c.level, text::cp1251ToUtf8(c.title)});
    }
    book.textLines = out.textLines();
    book.dropped = out.dropped();
    // Moved out last, once the counts and chapters have been taken from `out`.
    book.lines = std::move(out.lines());
    return book;
}

std::string importedText(const ImportedBook& book) {
    std::string s;
    std::size_t n = 0;
    // Two bytes more per line for its CR LF, so that the string is allocated once.
    for (const auto& l : book.lines) n += l.size() + 2;
    s.reserve(n);
    for (const auto& l : book.lines) {
        s += l;
        s += "\r\n";
    }
    return s;
}

std::string defaultImportPath(const std::string& bookPath) {
    const fs::path p(bookPath);
    // "book.fb2.zip" becomes "book.txt", "notes.txt" becomes "notes.cp1251.txt" and "README"
    // becomes "README.cp1251.txt". The added ".cp1251" keeps a plain-text book from being its own
    // output file.
    std::string name = p.filename().string();
    const std::string low = lower(name);
    if (const std::string_view ext = ebookExtensionOf(low); !ext.empty())
        return (p.parent_path() / (name.substr(0, name.size() - ext.size()) + ".txt")).string();
    if (endsWith(low, ".txt")) name.resize(name.size() - 4);
    return (p.parent_path() / (name + ".cp1251.txt")).string();
}

namespace {

void writeAtomically(const std::string& path, std::string_view bytes) {
    text::LineWriter w(path, text::LineWriter::Mode::Atomic);
    w.write(bytes);
    w.commit();
}

// Any failure to read counts as different content, so without `force` writeImportedBook() refuses
// instead of replacing a file it could not compare. Comparing sizes first spares reading a file
// that cannot match.
bool sameContent(const std::string& path, const std::string& bytes) {
    std::error_code ec;
    if (fs::file_size(path, ec) != bytes.size() || ec) return false;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::string have(bytes.size(), '\0');
    const std::size_t got = std::fread(have.data(), 1, have.size(), f);
    std::fclose(f);
    return got == bytes.size() && have == bytes;
}

}  // namespace

void writeImportedBook(const ImportedBook& book, const std::string& textPath, bool force) {
    // Built before anything is written: the comparison needs the whole text, and its size in bytes
    // goes to writeHeadingMarks().
    const std::string text = importedText(book);
    std::error_code ec;
    if (fs::is_directory(textPath, ec)) throw Error("«" + textPath + "» — это папка");
    if (fs::exists(textPath, ec) && !force && !sameContent(textPath, text))
        throw Error("Файл «" + textPath +
                    "» уже есть, и в нём другой текст; чтобы заменить его, добавьте --force "
                    "(или укажите другой файл: --out)");
    writeAtomically(textPath, text);

    const bool ebook = book.format != BookFormat::PlainText;
    std::string coverName;
    for (const char* ext : {"jpg", "png", "gif", "webp", "svg"}) {
        const std::string path = coverPathFor(textPath, ext);
        // A cover is written if its extension is one of these five; otherwise coverName stays
        // empty and the metadata names no cover.
        if (ebook && ext == book.coverExtension && !book.cover.empty()) {
            writeAtomically(path, book.cover);
            coverName = fs::path(path).filename().string();
        } else {
            // Runs for each extension not written now, so a new PNG cover does not leave an old
            // JPG beside it. A missing file is the usual case, and the error code is ignored.
            fs::remove(path, ec);  // an earlier import's cover
        }
    }
    if (!ebook) {
        // An e-book may have been imported to this name before; its metadata and heading marks
        // would not fit the plain text.
        fs::remove(metadataPathFor(textPath), ec);
        tagging::removeHeadingMarks(textPath);
        return;
    }
    tagging::writeHeadingMarks(textPath, book.chapters, text.size());
    // A copy, because the cover's file name is known only after the loop above and `book` is
    // const. The metadata is written last, when the cover it names is already in place.
    BookMetadata m = book.metadata;
    m.coverFile = coverName;
    writeAtomically(metadataPathFor(textPath), metadataJson(m));
}

bool needsImport(const std::string& bookPath) {
    if (isEbookName(bookPath)) return true;
    std::error_code ec;
    // A missing file or a folder needs no import, so the error is left to the step that opens it.
    if (!fs::is_regular_file(bookPath, ec)) return false;
    try {
        // UTF-8 is told apart for certain; a guess between the 8-bit code pages is not, so
        // those still get the warning with the recode command to confirm it.
        const int code = library::guessFileCodePage(bookPath);
        return code == library::kCodeUtf16Le || code == library::kCodeUtf16Be ||
               code == library::kCodeUtf8;
    } catch (const Error&) {
        return false;  // the preparation says itself what is wrong with the file
    }
}

ConversionText importForConversion(const std::string& bookPath, const std::string& dest,
                                   const ImportOptions& options, std::optional<int> codePage) {
    ConversionText r;
    r.bookName = conversion::titleFromFileName(fs::path(bookPath).filename().string());
    // What the preparation would refuse is refused before anything is written.
    conversion::checkTitle(r.bookName);
    // Another book of the same title keeps its folder, its text and its cut.
    r.bookName = conversion::bookTitleFor(dest, r.bookName,
                                          fs::absolute(bookPath).lexically_normal().string());
    // This and the import below come before the folder is made, so a book that is refused or
    // cannot be read leaves no empty folder behind.
    conversion::checkResumeFields(dest, r.bookName);
    r.book = importBook(bookPath, options, codePage);
    // Plain joining of strings: `dest` must end in "/", or the title would run into the last
    // folder's name.
    const std::string folder = dest + r.bookName;
    std::error_code ec;
    if (!fs::is_directory(dest, ec))
        throw Error("Рабочий каталог «" + dest + "» не найден: папку книги негде создать");
    // create_directory() also returns false when the folder already exists, which is fine here;
    // the second test tells that from a real failure.
    if (!fs::create_directory(folder, ec) && !fs::is_directory(folder, ec))
        throw Error("Не удалось создать папку книги «" + folder + "»: " + systemErrorText(ec));
    // The text of a book titled «0003» must not be taken for chunk 0003's: the cut would
    // overwrite it, or move it away with an old cut. Any other extension keeps the names of
    // its metadata and cover, which follow the title.
    const std::string textName = r.bookName + ".txt";
    r.textPath = (fs::path(folder) /
                  (conversion::isChunkFileName(textName) ? r.bookName + ".text" : textName))
                     .string();
    // Forced, so preparing the same book again replaces its earlier text without the refusal a
    // separate import would give.
    writeImportedBook(r.book, r.textPath, true);
    return r;
}

}  // namespace vocarta::import
