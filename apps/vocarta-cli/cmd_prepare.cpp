/*
 * Prepares the text of a book for voicing without voicing it. The options fill the job parameters
 * and the list of dictionaries, the book argument becomes a path, and the reading of the book is
 * settled before the lock is made and prepareBook runs. The result is either an interruption,
 * reported on the error stream with its own exit code, or a summary on the output stream. The
 * order in run matters: whatever can refuse the book comes before the step that writes.
 */
#include <filesystem>
#include <ostream>

#include "book_preparation.h"
#include "command.h"
#include "conversion/conversion_job.h"
#include "conversion/resume_file.h"
#include "job_options.h"
#include "run_guards.h"
#include "text/error.h"

namespace vocarta::cli {
namespace {

namespace fs = std::filesystem;

class PrepareCommand : public Command {
  public:
    std::string name() const override { return "prepare"; }
    std::string summary() const override {
        return "готовит книгу: текстовые фрагменты и файл продолжения";
    }
    std::string usage() const override {
        return "vocarta-cli prepare КНИГА [параметры]\n"
               "  Готовит текст книги к озвучке: делит его на фрагменты 0001.txt,\n"
               "  0002.txt… в папке книги (рабочий каталог + название книги) и записывает\n"
               "  файл продолжения Vocarta.tmp в текущий каталог. Книга — простой текст\n"
               "  (Windows-1251, UTF-8, UTF-16, DOS 866, KOI8-R или ISO 8859-5; кодировка\n"
               "  определяется по тексту, --code-page называет её), FB2, EPUB или HTML;\n"
               "  «-» — книга со стандартного ввода (название «Книга»).\n"
               "Параметры:\n" +
               jobOptionsUsage();
    }

    int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) override {
        // The sets must be filled before Args is built, since they tell the parser which options
        // take a value and which stand alone.
        std::set<std::string> valueOptions, flags;
        addJobOptions(valueOptions, flags);
        Args a(args, valueOptions, flags);
        a.requirePositional(1, "файл книги");
        conversion::JobParameters p;
        std::vector<std::string> dictionaries;
        applyJobOptions(a, p, dictionaries);
        // Comes after applyJobOptions, because the list must already hold the dictionaries named
        // on the command line.
        addDefaultDictionary(a, dictionaries, err);
        // For "-" the book comes from standard input through this temporary file, and p.bookPath
        // then depends on it. It is declared at the level of run, so that it lasts until the
        // preparation is over.
        std::optional<TemporaryFile> standardInput;
        p.bookPath = bookArgument(a.positional()[0], standardInput);

        const import::BookReading reading = planReading(a, p.bookPath);  // before any writing
        // Made only once the reading is settled, and kept until run returns, so it covers the
        // whole of prepareBook.
        RunLock lock;
        PreparedBook book = prepareBook(p, reading, dictionaries, err);
        // A reference into book, which has to stay alive and unmoved until the summary is printed.
        const conversion::PrepareResult& r = book.result;
        // Checked before the summary, whose counts and folder describe a finished preparation
        // only.
        if (r.stopped) {
            err << "Подготовка прервана; папка книги и файл продолжения не менялись.\n";
            return kExitInterrupted;
        }
        out << "Книга подготовлена: «" << book.bookName << "»\n"
            << "Фрагментов записано: " << r.chunks << " (0001.txt — "
            << conversion::chunkName(r.chunks) << ".txt)\n"
            << "Знаков учтено: " << r.counted << "\n"
            << "Папка книги: " << r.bookFolder << "\n"
            << "Файл продолжения: " << (fs::current_path() / conversion::kResumeFileName).string()
            << "\n";
        return kExitOk;
    }
};

}  // namespace

std::unique_ptr<Command> makePrepareCommand() {
    return std::make_unique<PrepareCommand>();
}

}  // namespace vocarta::cli
