/*
 * Converts one book to a Windows-1251 text file and prints what was found in it. The command
 * settles the target path first and refuses one that is the book itself, then importBook reads the
 * book into memory and writeImportedBook puts the result on disk. Warnings go to the error stream
 * between these two steps, and the summary follows once the writing has succeeded. Failures travel
 * as exceptions, so reaching the end means success.
 */
#include <filesystem>
#include <ostream>

#include "args.h"
#include "command.h"
#include "import/book_import.h"
#include "text/error.h"

namespace vocarta::cli {
namespace {

namespace fs = std::filesystem;

// Gives the wording for the summary line. The default branch serves plain text and would also
// catch any format added to the enum without a case here.
const char* formatName(import::BookFormat f) {
    switch (f) {
        case import::BookFormat::Fb2:
            return "FB2";
        case import::BookFormat::Fb2Zip:
            return "FB2 в zip-архиве";
        case import::BookFormat::Epub:
            return "EPUB";
        case import::BookFormat::Html:
            return "HTML";
        default:
            return "текст";
    }
}

class ImportCommand : public Command {
  public:
    std::string name() const override { return "import"; }
    std::string summary() const override {
        return "переводит книгу FB2, EPUB, HTML или текст UTF-8/UTF-16 в Windows-1251";
    }
    std::string usage() const override {
        return "vocarta-cli import КНИГА [--out ФАЙЛ] [--notes] [--force]\n"
               "  Читает книгу FB2 (и .fb2.zip), EPUB, HTML или простой текст (UTF-8, UTF-16,\n"
               "  Windows-1251, DOS 866, KOI8-R, ISO 8859-5) и записывает её текст\n"
               "  в Windows-1251, как его читает программа: заголовки отдельными строками,\n"
               "  абзац — строка. Рядом с текстом — сведения о книге (ИМЯ.meta.json)\n"
               "  и обложка (ИМЯ.cover.jpg), если они в книге есть.\n"
               "  --out ФАЙЛ  куда записать текст (по умолчанию рядом с книгой: то же имя\n"
               "              с .txt; для текстовой книги ИМЯ.cp1251.txt)\n"
               "  --notes     добавить в конце примечания книги (под заголовком «Примечания»);\n"
               "              без него примечания и ссылки на них пропускаются\n"
               "  --force     заменить уже существующий файл с другим текстом\n";
    }
    int run(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) override {
        Args args(argv, {"--out"}, {"--notes", "--force"});
        args.requirePositional(1, "файл книги");
        const std::string& book = args.positional()[0];
        // The argument of value_or is evaluated even when --out is given, so the default path is
        // computed in both cases.
        std::string target = args.value("--out").value_or(import::defaultImportPath(book));
        // Catches an explicit empty value, as in --out "", before the file system is asked about
        // it.
        if (target.empty()) throw UsageError("--out: пустое имя файла");
        std::error_code ec;
        // equivalent compares the files themselves, not the spelling of their paths, so "./a.txt"
        // against "a.txt" or a link to the book is caught. A target that does not exist yet cannot
        // be the book, and asking exists first skips the comparison then. With the error_code
        // overloads a failed query counts as "no" instead of throwing.
        if (fs::exists(target, ec) && fs::equivalent(target, book, ec))
            throw Error("Текст книги «" + book +
                        "» записался бы поверх самой книги; укажите другой файл: --out");

        import::ImportOptions options;
        options.notes = args.flag("--notes");
        const import::ImportedBook b = import::importBook(book, options);
        // Printed before the write, so the user sees the warnings even if writing then fails, for
        // example over an existing file.
        for (const auto& w : b.warnings) err << "Внимание: " << w << "\n";
        import::writeImportedBook(b, target, args.flag("--force"));

        const import::BookMetadata& m = b.metadata;
        // The encoding is added only when the import recorded one; otherwise the parentheses hold
        // the format alone.
        out << "Книга: " << book << " (" << formatName(b.format)
            << (b.codePage.empty() ? "" : ", кодировка " + b.codePage) << ")\n";
        if (!m.title.empty()) out << "Название: " << m.title << "\n";
        if (!m.authors.empty()) {
            out << "Авторы: ";
            // The separator goes before each author except the first, so one author gets no comma
            // and three get two.
            for (std::size_t k = 0; k < m.authors.size(); ++k)
                out << (k ? ", " : "") << m.authors[k];
            out << "\n";
        }
        out << "Заголовков: " << b.headings << "\n"
            << "Строк текста: " << b.textLines << "\n"
            << "Пропущено символов, которых нет в Windows-1251: " << b.dropped << "\n"
            << "Записан текст: " << target << "\n";
        // Plain text gets no line about metadata or a cover. Both paths are derived from the
        // target, not from the book, so they follow --out to another folder.
        if (b.format != import::BookFormat::PlainText) {
            out << "Сведения о книге: " << import::metadataPathFor(target) << "\n";
            if (!b.cover.empty())
                out << "Обложка: " << import::coverPathFor(target, b.coverExtension) << "\n";
        }
        return kExitOk;
    }
};

}  // namespace

std::unique_ptr<Command> makeImportCommand() {
    return std::make_unique<ImportCommand>();
}

}  // namespace vocarta::cli
