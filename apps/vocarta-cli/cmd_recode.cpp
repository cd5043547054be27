/*
 * Writes a Windows-1251 copy of a book whose encoding is named by the user or guessed from the
 * text. The word given to --from is mapped to a code page number, recodeBook does the conversion,
 * and the path, line count and number of replaced characters are printed.
 */
#include <ostream>

#include "args.h"
#include "command.h"
#include "library/code_page.h"
#include "library/recoder.h"
#include "text/error.h"

namespace vocarta::cli {
namespace {

class RecodeCommand : public Command {
  public:
    std::string name() const override { return "recode"; }
    std::string summary() const override { return "перекодирует книгу в Windows-1251"; }
    std::string usage() const override {
        return "vocarta-cli recode КНИГА --from dos|koi|iso|utf8|auto\n"
               "  Записывает рядом с книгой её копию в Windows-1251: название книги\n"
               "  (имя файла до первой точки) + \".win\"; прежняя копия заменяется.\n"
               "  --from  кодировка книги: dos (866), koi (KOI8-R), iso (ISO 8859-5),\n"
               "          utf8, или auto — определить по тексту.\n"
               "  Символы, которых нет в Windows-1251, становятся «?»; их число выводится.\n";
    }
    int run(const std::vector<std::string>& argv, std::ostream& out, std::ostream&) override {
        Args args(argv, {"--from"}, {});
        args.requirePositional(1, "файл книги");
        auto from = args.value("--from");
        // There is no default encoding: guessing must be requested with "auto", so a forgotten
        // option is an error and not a silent guess.
        if (!from) throw UsageError("не указан параметр --from (dos, koi, iso, utf8 или auto)");
        const std::string& book = args.positional()[0];

        // Only a starting value: each branch below either assigns cod or throws. The words are
        // compared exactly, so "DOS" in capitals is refused, while "utf-8" is accepted beside
        // "utf8".
        int cod = library::kCodeNone;
        if (*from == "dos")
            cod = library::kCodeDos;
        else if (*from == "koi")
            cod = library::kCodeKoi;
        else if (*from == "iso")
            cod = library::kCodeIso;
        else if (*from == "utf8" || *from == "utf-8")
            cod = library::kCodeUtf8;
        else if (*from == "auto") {
            // The guess is printed before the conversion starts, so the user knows which encoding
            // was assumed even if recodeBook then throws.
            cod = library::guessFileCodePage(book);
            out << "Кодировка книги: " << library::codePageName(cod) << " (определена по тексту)\n";
        } else {
            throw UsageError("--from: ожидается dos, koi, iso, utf8 или auto, получено «" + *from +
                             "»");
        }

        // Replaced characters do not make the command fail. Their number is printed, and the exit
        // code stays kExitOk even when it is above zero.
        library::RecodeResult r = library::recodeBook(book, cod);
        out << "Записан файл: " << r.path << "\n"
            << "Строк: " << r.lines << "\n"
            << "Символов заменено на «?»: " << r.lost << "\n";
        return kExitOk;
    }
};

}  // namespace

std::unique_ptr<Command> makeRecodeCommand() {
    return std::make_unique<RecodeCommand>();
}

}  // namespace vocarta::cli
