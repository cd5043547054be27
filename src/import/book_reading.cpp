#include "import/book_reading.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "import/book_import.h"
#include "library/code_page.h"
#include "text/error.h"
#include "text/input_file.h"

namespace vocarta::import {

namespace fs = std::filesystem;

namespace {

bool isBlank(unsigned char b) {
    return b == ' ' || b == '\t' || b == '\r' || b == '\n' || b == '\f' || b == '\v';
}

// True when the file holds nothing but blanks and line ends (or nothing at all). A real
// book answers at its first letters; only a blank one is read to its end.
bool holdsOnlyBlanks(const std::string& path) {
    std::FILE* f = nullptr;
    try {
        f = text::openInputFile(path);
    } catch (const Error&) {
        return false;  // the preparation says what is wrong with the file
    }
    char buf[64 * 1024];
    bool blank = true;
    std::size_t got = 0;
    while (blank && (got = std::fread(buf, 1, sizeof buf, f)) > 0)
        for (std::size_t k = 0; k < got && blank; ++k)
            blank = isBlank(static_cast<unsigned char>(buf[k]));
    const bool bad = std::ferror(f);
    std::fclose(f);
    return blank && !bad;
}

}  // namespace

BookReading planBookReading(const std::string& bookPath, std::optional<int> chosen) {
    BookReading r;
    if (isEbookName(bookPath)) {
        r.import = true;  // the import refuses a broken or empty e-book itself
        return r;
    }
    std::error_code ec;
    if (!fs::is_regular_file(bookPath, ec)) return r;
    if (library::fileLooksBinary(bookPath))
        throw Error("Файл «" + bookPath +
                    "» по большей части не текст (похоже на картинку, архив или программу): "
                    "озвучен был бы шум. Книга не подготовлена");
    if (holdsOnlyBlanks(bookPath))
        throw Error("В книге «" + bookPath + "» нет текста: " +
                    (fs::file_size(bookPath, ec) == 0 ? "она пуста"
                                                      : "в ней одни пробелы и пустые строки") +
                    ". Книга не подготовлена");
    if (chosen) {
        if (*chosen == library::kCodeWindows) return r;
        r.import = true;
        r.codePage = *chosen;
        r.notice = "Книга «" + bookPath + "» прочитана в кодировке " +
                   library::codePageName(*chosen) + ", как указано";
        return r;
    }
    library::CodePageGuess g;
    try {
        g = library::judgeFileCodePage(bookPath);
    } catch (const Error&) {
        return r;  // the preparation says what is wrong with the file
    }
    switch (g.code) {
        case library::kCodeUtf8:
        case library::kCodeUtf16Le:
        case library::kCodeUtf16Be:
            r.import = true;  // told apart for certain
            return r;
        case library::kCodeWindows:
            // Too few letters to tell anything is no reason to doubt the program's own code
            // page; enough that read about as well in another one are.
            if (g.confident || g.letters < library::kConfidentLetters) return r;
            break;
        default:
            if (!g.confident) break;
            r.import = true;
            r.codePage = g.code;
            r.notice = "Книга «" + bookPath + "» — в кодировке " + library::codePageName(g.code) +
                       ", а не Windows-1251: она прочитана как " + library::codePageName(g.code);
            return r;
    }
    r.unclear = true;
    r.likely = g.code;
    r.other = g.runnerUp;
    r.unclearMessage =
        "Кодировку книги «" + bookPath + "» не удаётся определить уверенно: текст похож на " +
        library::codePageName(g.code) + ", но может быть и в " + library::codePageName(g.runnerUp);
    return r;
}

}  // namespace vocarta::import
