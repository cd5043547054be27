#include "code_page_hint.h"

#include "library/code_page.h"
#include "text/error.h"

namespace vocarta::cli {

namespace {

const char* fromOption(int code) {
    switch (code) {
        case library::kCodeDos:
            return "dos";
        case library::kCodeKoi:
            return "koi";
        case library::kCodeIso:
            return "iso";
        case library::kCodeUtf8:
            return "utf8";
        default:
            return "";
    }
}

}  // namespace

std::string recodeHint(const std::string& book, int code) {
    if (code == library::kCodeUtf16Le || code == library::kCodeUtf16Be)
        return "Программа читает книги в Windows-1251; эту книгу прочтёт команда import: "
               "vocarta-cli import «" +
               book + "»";
    if (code == library::kCodeWindows || *fromOption(code) == '\0') return {};
    return "Программа читает книги в Windows-1251; перекодируйте: vocarta-cli recode «" + book +
           "» --from " + fromOption(code);
}

std::string codePageWarning(const std::string& book) {
    if (library::fileLooksBinary(book))
        return "Внимание: файл «" + book +
               "» по большей части не текст (похоже на картинку, архив или программу); "
               "озвучен будет шум";
    int code = library::kCodeWindows;
    try {
        code = library::guessFileCodePage(book);
    } catch (const Error&) {
        return {};
    }
    std::string hint = recodeHint(book, code);
    if (hint.empty()) return {};
    return "Внимание: книга, вероятно, в кодировке " + library::codePageName(code) +
           ", а не Windows-1251, и будет прочитана неверно. " + hint;
}

}  // namespace vocarta::cli
