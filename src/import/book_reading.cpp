#include "import/book_reading.h"

#include <filesystem>

#include "import/book_import.h"
#include "library/code_page.h"
#include "text/error.h"

namespace vocarta::import {

namespace fs = std::filesystem;

BookReading planBookReading(const std::string& bookPath, std::optional<int> chosen) {
    BookReading r;
    if (isEbookName(bookPath)) {
        r.import = true;  // the import refuses a broken or empty e-book itself
        return r;
    }
    std::error_code ec;
    if (!fs::is_regular_file(bookPath, ec)) return r;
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
