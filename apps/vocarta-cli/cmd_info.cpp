/*
 * Prints what can be told about a book without converting it, or the chapter list when the
 * argument is the folder of a voiced book. A book file goes one of two ways, through the import or
 * as plain text, and both fill the same BookInfo, from which the report is printed. The code page
 * is worked out separately and decides which advice the report gives. An error that leaves some
 * preview lines does not stop the report: it is printed first and the error thrown at the end.
 */
#include <algorithm>
#include <filesystem>
#include <locale>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "args.h"
#include "code_page_hint.h"
#include "command.h"
#include "conversion/job_parameters.h"
#include "folder_chapters.h"
#include "import/book_import.h"
#include "import/ebook_info.h"
#include "library/book_info.h"
#include "library/code_page.h"
#include "library/preview.h"
#include "terminal_text.h"
#include "text/cp1251.h"
#include "text/error.h"
#include "text/human_units.h"

namespace vocarta::cli {
namespace {

// "Антон Чехов", "Ильф, Петров": the authors an e-book names, as one line.
std::string joinedAuthors(const std::vector<std::string>& authors) {
    // The separator depends on whether text has been collected, not on the index, so a leading
    // empty name leaves no stray comma: {"", "Петров"} gives "Петров". An empty list gives an
    // empty string.
    std::string s;
    for (const auto& a : authors) s += (s.empty() ? "" : ", ") + a;
    return s;
}

// The user's decimal separator, from the environment (LANG, LC_ALL), without touching the
// process's global locale.
std::string userDecimalSeparator() {
    // std::locale("") throws runtime_error when the environment names a locale that the system
    // does not have. That must not stop the report, so a point is used then.
    try {
        return std::string(1, std::use_facet<std::numpunct<char>>(std::locale("")).decimal_point());
    } catch (const std::runtime_error&) {
        return ".";
    }
}

class InfoCommand : public Command {
  public:
    std::string name() const override { return "info"; }
    std::string summary() const override { return "сведения о книге"; }
    std::string usage() const override {
        return "vocarta-cli info КНИГА [--speed N,N,N] [--lines N]\n"
               "  Название, размер, оценка времени звучания, вероятная кодировка\n"
               "  и первые строки книги (так, как их прочтёт программа).\n"
               "  --speed N,N,N  скорости повествования, персонажа и автора, 135–190\n"
               "                 (по умолчанию 136,150,136)\n"
               "  --lines N      сколько первых строк показать, 0–100 (по умолчанию 10)\n"
               "vocarta-cli info ПАПКА_КНИГИ\n"
               "  Главы книги: название, файл и время начала в нём.\n";
    }
    // Options are checked before the argument is looked at, so a wrong --speed is refused for a
    // book folder as well, though the chapter list uses neither option.
    int run(const std::vector<std::string>& argv, std::ostream& out, std::ostream&) override {
        Args args(argv, {"--speed", "--lines"}, {});
        args.requirePositional(1, "файл книги");
        const auto range = conversion::kSpeedRange;
        library::Speeds speeds;
        // The three numbers are taken in the order typed: narration, characters, author. Without
        // the option the defaults of Speeds stay.
        if (auto s = args.intList("--speed", 3, range.min, range.max))
            speeds = {(*s)[0], (*s)[1], (*s)[2]};
        const int lines = args.intValue("--lines", 10, 0, static_cast<int>(library::kPreviewLines));
        const std::string& book = args.positional()[0];
        if (isBookFolder(book)) return printBookFolderChapters(book, out);

        // Not the same question as isEbookName below: a file that is imported but has no e-book
        // name still gets its code page guessed and printed.
        const bool imported = import::needsImport(book);
        library::BookInfo info =
            imported ? import::importedBookInfo(book, speeds, userDecimalSeparator())
                     : library::bookInfo(book, speeds, userDecimalSeparator());
        // With no preview there is nothing worth showing, so the error is thrown before any
        // output. With a preview the same error waits until the report is out.
        if (!info.error.empty() && info.preview.empty()) throw Error(info.error);
        // An e-book counts as Windows-1251 here, which keeps the recoding advice below from being
        // given for it.
        const int code =
            import::isEbookName(book) ? library::kCodeWindows : library::guessFileCodePage(book);

        const std::string separator = userDecimalSeparator();
        out << "Книга: " << info.bookPath << "\n";
        // A title from the book itself may differ from the name used for its folder; the folder is
        // then shown on its own line. Title and authors arrive in UTF-8 and pass through cp1251,
        // the form terminalText takes.
        if (!info.bookTitle.empty()) {
            out << "Название: " << terminalText(text::utf8ToCp1251(info.bookTitle)) << "\n";
            if (info.bookTitle != info.bookName) out << "Папка книги: " << info.bookName << "\n";
        } else {
            out << "Название: " << info.bookName << "\n";
        }
        if (!info.authors.empty())
            out << (info.authors.size() == 1 ? "Автор: " : "Авторы: ")
                << terminalText(text::utf8ToCp1251(joinedAuthors(info.authors))) << "\n";
        out << "Размер: " << text::sizeInUnits(info.fileSize, separator);
        // From 1024 bytes on the exact count is added in brackets: 900 gets none, 2048 gets "(2048
        // байт)".
        if (info.fileSize >= 1024) out << " (" << info.fileSize << " байт)";
        out << "\n"
            << "Время звучания: " << text::approximateDuration(info.soundingSeconds)
            << " (скорости " << speeds.narration << ", " << speeds.speech << ", " << speeds.author
            << ")\n";
        if (!import::isEbookName(book))  // an e-book says its own encoding in its markup
            out << "Кодировка: вероятно, " << library::codePageName(code) << "\n";
        // One piece of advice, the one that matters: a book the import reads needs nothing
        // done to it, a file that is not text needs no recoding.
        if (imported)
            out << "Формат: " << import::formatName(book)
                << " (программа прочтёт его сама, через импорт; время — по его тексту)\n";
        else if (library::fileLooksBinary(book))
            out << "Внимание: файл по большей части не текст (картинка, архив или программа?)\n";
        else if (code != library::kCodeWindows)
            out << recodeHint(book, code) << "\n";
        const std::size_t shown = std::min<std::size_t>(lines, info.preview.size());
        if (shown > 0) {
            out << "Первые строки (" << shown << "):\n";
            for (std::size_t k = 0; k < shown; ++k) out << terminalText(info.preview[k]) << "\n";
        }
        // The error of a partly read book, held back until now; thrown here, it replaces the
        // successful exit code.
        if (!info.error.empty()) throw Error(info.error);
        return kExitOk;
    }
};

}  // namespace

std::unique_ptr<Command> makeInfoCommand() {
    return std::make_unique<InfoCommand>();
}

}  // namespace vocarta::cli
