/*
 * Builds the advice shown for a book that is not in Windows-1251. codePageWarning looks at the
 * file and names the likely code page, recodeHint picks the command that converts it, and
 * shellQuote makes the book's path fit for pasting into that command.
 */
#include "code_page_hint.h"

#include <cctype>
#include <cstring>

#include "library/code_page.h"

namespace vocarta::cli {

namespace {

// The value to print after --from; an empty string marks a code page for which recodeHint offers
// no recode command.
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

std::string shellQuote(const std::string& word) {
    // Letters of any script, digits and a few signs need no quotes; anything else the shell
    // would read its own way, so the word goes in single quotes (a ' inside as '\'').
    bool plain = !word.empty();
    for (unsigned char c : word)
        plain = plain && (c >= 0x80 || std::isalnum(c) || std::strchr("_./+-,:@%=", c));
    if (plain) return word;
    std::string q = "'";
    // For example, it's becomes 'it'\''s': close the quotes, add an escaped quote, open them
    // again.
    for (char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string recodeHint(const std::string& book, int code) {
    if (code == library::kCodeUtf16Le || code == library::kCodeUtf16Be)
        return "prepare и convert прочтут такую книгу сами; её текст в Windows-1251 запишет "
               "команда import: vocarta-cli import " +
               shellQuote(book);
    // UTF-16 has to be handled before this test, since fromOption has no name for it either.
    if (code == library::kCodeWindows || *fromOption(code) == '\0') return {};
    return "prepare и convert прочтут такую книгу сами; её копию в Windows-1251 запишет "
           "команда recode: vocarta-cli recode " +
           shellQuote(book) + " --from " + fromOption(code);
}

std::string codePageWarning(const std::string& book) {
    // Binary data is ruled out first, so no code page is guessed for a picture or an archive.
    if (library::fileLooksBinary(book))
        return "Внимание: файл «" + book +
               "» по большей части не текст (похоже на картинку, архив или программу); "
               "озвучен будет шум";
    const auto code = library::hintedCodePage(book);
    if (!code) return {};
    return "Внимание: книга, вероятно, в кодировке " + library::codePageName(*code) +
           ", а не Windows-1251, и будет прочитана неверно. " + recodeHint(book, *code);
}

}  // namespace vocarta::cli
