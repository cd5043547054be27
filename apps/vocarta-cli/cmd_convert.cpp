#include <filesystem>
#include <ostream>

#include "book_preparation.h"
#include "command.h"
#include "conversion/conversion_job.h"
#include "conversion/encoder_command.h"
#include "job_options.h"
#include "run_guards.h"
#include "text/error.h"
#include "voicing_options.h"
#include "voicing_run.h"

namespace vocarta::cli {
namespace {

namespace fs = std::filesystem;

class ConvertCommand : public Command {
  public:
    std::string name() const override { return "convert"; }
    std::string summary() const override { return "превращает книгу в MP3-файлы"; }
    std::string usage() const override {
        return "vocarta-cli convert КНИГА [параметры]\n"
               "  Книга (текст, FB2, EPUB или HTML; «-» — со стандартного ввода, название\n"
               "  «Книга») делится на фрагменты в папке книги: рабочий каталог\n"
               "  (--workdir, по умолчанию текущий) + название книги; каждый фрагмент\n"
               "  озвучивается в WAV и кодируется в MP3 (0001.mp3, 0002.mp3…). Файл\n"
               "  продолжения Vocarta.tmp всегда пишется в текущий каталог.\n"
               "Параметры подготовки текста:\n" +
               jobOptionsUsage() + "Параметры озвучки:\n" + voicingOptionsUsage();
    }

    int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) override {
        std::set<std::string> valueOptions, flags;
        addJobOptions(valueOptions, flags);
        addVoicingOptions(valueOptions, flags);
        Args a(args, valueOptions, flags);
        a.requirePositional(1, "файл книги");

        settings::Settings s = startingSettings(a);
        conversion::JobParameters p = s.job;
        std::vector<std::string> dictionaries;
        applyJobOptions(a, p, dictionaries);
        // A settings file names the working folder and the dictionary unless options do.
        if (a.has("--settings") && !a.has("--workdir")) p.workFolder = s.job.workFolder;
        if (a.has("--settings") && dictionaries.empty() && !s.dictionaryPath().empty())
            dictionaries.push_back(s.dictionaryPath());
        applyVoicingOptions(a, p);
        // Before anything else is said: the program the run will start for every chunk.
        if (!p.textOnly) tellSettingsEncoder(a, p, err);
        addDefaultDictionary(a, dictionaries, err);
        std::optional<TemporaryFile> standardInput;
        p.bookPath = bookArgument(a.positional()[0], standardInput);
        // A book that cannot be voiced, or whose code page is unclear, leaves nothing behind.
        const import::BookReading reading = planReading(a, p.bookPath);
        RunLock lock;
        if (!standardInput) {
            s.libraryFolder = fs::path(p.bookPath).parent_path().string();  // the book's library
            s.libraryDrive.clear();
        }
        if (!dictionaries.empty()) {
            // The settings file names one dictionary: the one the text is prepared with
            // first, so that a run from these settings reads the book the same way.
            const fs::path dict = fs::absolute(dictionaries.front()).lexically_normal();
            s.dictionaryFolder = dict.parent_path().string();
            s.dictionaryFile = dict.filename().string();
            s.dictionaryDrive.clear();
            if (dictionaries.size() > 1 && a.has("--save-settings"))
                err << "В файл настроек записан только первый словарь, «"
                    << dict.filename().string() << "»: в нём есть место для одного.\n";
        }
        saveSettingsOption(a, s, p);
        // No text is prepared for a run that could not be voiced.
        if (!p.textOnly) conversion::resolveEncoder(p.encoderPath);

        // The text side; for a voiced run it starts once the voice is known to exist, so a
        // wrong --voice leaves the book folder and the resume file as they were.
        auto prepare = [&]() {
            PreparedBook book = prepareBook(p, reading, dictionaries, err);
            if (book.result.stopped) {
                err << "Подготовка прервана; папка книги и файл продолжения не менялись.\n";
                return kExitInterrupted;
            }
            // Held until the voicing ends, so no other run slips in between.
            lock.add(book.result.bookFolder, conversion::RunLock::Kind::Book);
            err << "Книга подготовлена: «" << book.bookName
                << "», фрагментов: " << book.result.chunks << "\n";
            if (!book.result.voicingFollows)
                out << "Папка книги: " << book.result.bookFolder << "\n"
                    << "Только текст (единым файлом): 0001.txt\n";
            return kExitOk;
        };
        if (p.textOnly) return prepare();
        return runVoicing(a, s, p, out, err, prepare);
    }
};

}  // namespace

std::unique_ptr<Command> makeConvertCommand() {
    return std::make_unique<ConvertCommand>();
}

}  // namespace vocarta::cli
