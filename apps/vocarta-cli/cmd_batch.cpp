// batch: many books one after another, each by convert (or continue) in this process, each
// into its own book folder with the full parallelism. The batch's place is kept in
// Vocarta.batch beside Vocarta.tmp, so an interrupted batch goes on with batch --continue.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>

#include "command.h"
#include "conversion/audio_duration.h"
#include "conversion/conversion_state.h"
#include "conversion/cut_record.h"
#include "conversion/encoder_command.h"
#include "conversion/job_parameters.h"
#include "conversion/resume_file.h"
#include "conversion/run_lock.h"
#include "import/book_import.h"
#include "job_options.h"
#include "progress_display.h"
#include "run_summary.h"
#include "speech/speak_worker.h"
#include "text/error.h"
#include "voicing_options.h"
#include "voicing_run.h"

namespace vocarta::cli {
namespace {

namespace fs = std::filesystem;
namespace conv = vocarta::conversion;

// A relative name, so the batch belongs to the current directory and --continue must be started
// from the same one.
constexpr const char* kBatchFileName = "Vocarta.batch";
constexpr const char* kBatchHeader = "vocarta-batch 1";

// Current is written before a book starts and stays in the file if the run is cut short; that
// mark, like Failed, makes runBatch look for a place to resume from.
enum class BookState { Pending, Current, Done, Failed, Skipped };

// These words are the file format: loadBatch compares against the same spellings, so a change here
// must be made there too.
const char* stateWord(BookState s) {
    switch (s) {
        case BookState::Pending:
            return "pending";
        case BookState::Current:
            return "current";
        case BookState::Done:
            return "done";
        case BookState::Failed:
            return "failed";
        case BookState::Skipped:
            return "skipped";
    }
    return "pending";
}

struct BatchBook {
    BookState state = BookState::Pending;
    std::string path;  // absolute
};

struct Batch {
    std::vector<std::string> options;  // the convert options, as given
    std::vector<BatchBook> books;
};

// Written aside and renamed, so an interruption never leaves half a state file.
void saveBatch(const Batch& b) {
    const std::string tmp = std::string(kBatchFileName) + ".new";
    {
        // The inner block closes the stream before the rename. After the header come lines such as
        // "option<TAB>--name" and "book<TAB>pending<TAB>/books/a.txt", with the path last.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << kBatchHeader << "\n";
        for (const auto& o : b.options) out << "option\t" << speech::escapeWorkerField(o) << "\n";
        for (const auto& k : b.books)
            out << "book\t" << stateWord(k.state) << "\t" << speech::escapeWorkerField(k.path)
                << "\n";
        // Flushing first brings a failed write to light while the previous state file is still in
        // place.
        out.flush();
        if (!out) throw Error("Файл пакета «" + std::string(kBatchFileName) + "» не записан");
    }
    std::error_code ec;
    fs::rename(tmp, kBatchFileName, ec);
    if (ec)
        throw Error("Файл пакета «" + std::string(kBatchFileName) +
                    "» не записан: " + ec.message());
}

// Strict on purpose of resuming correctly: a different header, an unknown line kind or an unknown
// state word throws. Only empty lines are passed over.
Batch loadBatch() {
    std::ifstream in(kBatchFileName, std::ios::binary);
    if (!in)
        throw Error("Нет файла пакета «" + std::string(kBatchFileName) +
                    "» в текущем каталоге: прерванного пакета нет");
    std::string line;
    // Captures `line` by reference, so the message quotes the line being read at the moment of the
    // throw.
    auto bad = [&] {
        return Error("Файл пакета «" + std::string(kBatchFileName) + "» испорчен: «" + line + "»");
    };
    if (!std::getline(in, line) || line != kBatchHeader) throw bad();
    Batch b;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        // 7 is the length of "option" and its tab, as 5 below is that of "book" and its tab.
        if (line.rfind("option\t", 0) == 0) {
            b.options.push_back(speech::unescapeWorkerField(line.substr(7)));
            continue;
        }
        if (line.rfind("book\t", 0) != 0) throw bad();
        std::string rest = line.substr(5);
        // Only the first tab separates the state from the path; the rest of the line is unescaped
        // as a whole.
        std::size_t tab = rest.find('\t');
        if (tab == std::string::npos) throw bad();
        BatchBook k;
        const std::string w = rest.substr(0, tab);
        k.path = speech::unescapeWorkerField(rest.substr(tab + 1));
        if (w == "pending")
            k.state = BookState::Pending;
        else if (w == "current")
            k.state = BookState::Current;
        else if (w == "done")
            k.state = BookState::Done;
        else if (w == "failed")
            k.state = BookState::Failed;
        else if (w == "skipped")
            k.state = BookState::Skipped;
        else
            throw bad();
        b.books.push_back(k);
    }
    return b;
}

// The books of a folder, in name order (not its subfolders: book folders live there too).
std::vector<std::string> booksInFolder(const fs::path& dir) {
    std::vector<std::string> v;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && import::isBookFileName(it->path().string()))
            v.push_back(fs::absolute(it->path()).lexically_normal().string());
    // Directory iteration has no defined order. This sort compares text, not numbers, so "10.txt"
    // comes before "2.txt".
    std::sort(v.begin(), v.end());
    return v;
}

// Relative lines are taken from the folder of the list, not from the current directory: "a/b.txt"
// in /data/list.txt means /data/a/b.txt. A "#" marks a note only as the first character of its
// line.
std::vector<std::string> booksInList(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw Error("Список книг «" + file + "» не читается");
    const fs::path base = fs::absolute(file).parent_path();
    std::vector<std::string> v;
    std::string line;
    while (std::getline(in, line)) {
        // Lists with Windows line ends are read in binary mode, so the "\r" would otherwise become
        // part of the file name.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A line of blanks names no book, as an empty one.
        if (line.find_first_not_of(" \t") == std::string::npos || line[0] == '#') continue;
        fs::path p = line;
        v.push_back((p.is_absolute() ? p : base / p).lexically_normal().string());
    }
    return v;
}

// A finished run: chunk MP3s 0001..N all there, and no chunk text waiting for its MP3.
bool finishedRun(const std::string& folder, double* seconds = nullptr) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return false;
    std::vector<int> mp3, txt;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const int k = conv::chunkNumberOf(it->path().filename().string());
        // Zero means the name is not that of a chunk.
        if (k == 0) continue;
        // An empty MP3 does not count as voiced, so its number is missing from the check below.
        if (it->path().extension() == ".mp3" && it->file_size(ec) > 0) mp3.push_back(k);
        if (it->path().extension() == ".txt") txt.push_back(k);
    }
    if (mp3.empty()) return false;
    std::sort(mp3.begin(), mp3.end());
    // After sorting, starting at 1 and ending at the count shows that no number is missing: 1, 2,
    // 4 has three entries but ends at 4, so it is not finished.
    if (mp3.front() != 1 || mp3.back() != static_cast<int>(mp3.size())) return false;
    // A chunk text without an MP3 of the same number means there is still something to voice, even
    // if the MP3s have no gap.
    for (int k : txt)
        if (!std::binary_search(mp3.begin(), mp3.end(), k)) return false;
    // `seconds` is written only for a finished run; on false the caller's value is untouched. The
    // max keeps a negative duration from lowering the sum.
    if (seconds) {
        *seconds = 0;
        for (int k : mp3)
            *seconds += std::max(0.0, conv::mp3Seconds(folder + "/" + conv::chunkName(k) + ".mp3"));
    }
    return true;
}

// ".txt .fb2 ...": the extensions a folder's books have.
std::string bookExtensionsText() {
    std::string s;
    for (const auto& e : import::bookFileExtensions()) s += (s.empty() ? "" : " ") + e;
    return s;
}

// Runs a list of books through the program's own convert and continue commands. run() builds the
// list or loads it, checks the options and saves the state; runBatch() then takes the books in
// order, calls dispatch() for each and rewrites the state file around every call. The stored
// option list is the shared input: it is parsed again for the check, for the folder of each book
// and for the words passed on.
class BatchCommand : public Command {
  public:
    std::string name() const override { return "batch"; }
    std::string summary() const override { return "превращает в MP3 много книг подряд"; }
    std::string usage() const override {
        return "vocarta-cli batch КНИГА... | --from-list ФАЙЛ | КАТАЛОГ [параметры convert]\n"
               "vocarta-cli batch --continue\n"
               "  Книги по очереди, каждая в свою папку книги (как convert), со всеми\n"
               "  параметрами convert. Книга, в папке которой уже есть законченная\n"
               "  озвучка, пропускается. КАТАЛОГ: все книги в нём (" +
               bookExtensionsText() +
               ").\n"
               "  --from-list ФАЙЛ: по книге в строке (# — примечание).\n"
               "  Место пакета записывается в Vocarta.batch рядом с Vocarta.tmp;\n"
               "  --continue продолжает прерванный пакет (начатая книга — с её фрагмента).\n"
               "Параметры подготовки текста:\n" +
               jobOptionsUsage() + "Параметры озвучки:\n" + voicingOptionsUsage();
    }

    int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) override {
        std::set<std::string> valueOptions, flags;
        addJobOptions(valueOptions, flags);
        addVoicingOptions(valueOptions, flags);
        valueOptions.insert("--from-list");
        flags.insert("--continue");
        Args a(args, valueOptions, flags);  // every option checked before anything runs

        // One batch at a time in this folder: two would share Vocarta.batch and Vocarta.tmp,
        // voice the same book twice and record each other's books as failed. Held until
        // the batch ends; the runs it starts hold it again.
        conv::RunLock lock;
        try {
            lock.add(".");
        } catch (const Error&) {
            throw Error(
                "В текущем каталоге уже идёт другой пакет (или другой запуск Vocarta: файлы " +
                std::string(kBatchFileName) + " и " + conv::kResumeFileName +
                " у них общие); дождитесь его конца или остановите его");
        }

        Batch b;
        if (a.flag("--continue")) {
            // The options come from the batch file, so nothing may be given beside --continue.
            if (args.size() != 1) throw UsageError("--continue: другие параметры не нужны");
            b = loadBatch();
            // Checked again on resuming, because the settings or the encoder may have changed
            // since the batch was started.
            if (!checkOptions(b.options)) return kExitInterrupted;
        } else {
            // Refused before anything is gathered, since saving a new batch would replace the
            // place of the unfinished one.
            if (fs::exists(kBatchFileName))
                throw Error("В текущем каталоге есть незаконченный пакет (" +
                            std::string(kBatchFileName) +
                            "): продолжить — vocarta-cli batch --continue, начать новый — "
                            "сначала удалите этот файл");
            std::vector<std::string> books;
            // Books of the list come first, then the positional arguments in their order, each
            // folder expanded where it stands.
            if (auto list = a.value("--from-list")) books = booksInList(*list);
            for (const auto& p : a.positional()) {
                if (fs::is_directory(p)) {
                    auto more = booksInFolder(p);
                    books.insert(books.end(), more.begin(), more.end());
                } else {
                    books.push_back(fs::absolute(p).lexically_normal().string());
                }
            }
            if (books.empty()) throw UsageError("не указано ни одной книги");
            // One missing file refuses the whole batch while nothing has been written yet.
            for (const auto& p : books)
                if (!fs::is_regular_file(p)) throw UsageError("нет файла книги «" + p + "»");
            b.options = optionArgs(args, valueOptions);
            if (!checkOptions(b.options)) return kExitInterrupted;
            for (const auto& p : books) b.books.push_back({BookState::Pending, p});
            // Saved only after the books and options have passed, so a refused command leaves no
            // batch file to block the next one.
            saveBatch(b);
        }
        return runBatch(b, a.flag("--continue"), out, err);
    }

  private:
    // Every value in its range before the first book starts (convert would say it only
    // for the first book, after the batch file is written). False when Ctrl-C stopped the
    // encoder's trial.
    static bool checkOptions(const std::vector<std::string>& options) {
        std::set<std::string> valueOptions, flags;
        addJobOptions(valueOptions, flags);
        addVoicingOptions(valueOptions, flags);
        Args a(options, valueOptions, flags);
        settings::Settings s = startingSettings(a);
        conv::JobParameters p = s.job;
        std::vector<std::string> dictionaries;
        applyJobOptions(a, p, dictionaries);
        codePageOption(a);
        applyVoicingOptions(a, p);
        // The encoder and its options, once, before the first book is voiced.
        if (!p.textOnly) {
            p.encoderPath = conv::resolveEncoder(p.encoderPath);
            return checkEncoderOnTrial(p);
        }
        return true;
    }

    // The options of `args` without the books and the batch's own.
    static std::vector<std::string> optionArgs(const std::vector<std::string>& args,
                                               const std::set<std::string>& valueOptions) {
        // Gives the options in the form in which they were typed, so convert can parse them
        // itself. For "a.txt --from-list l.txt --minutes 10", where --minutes takes a value, the
        // result is "--minutes", "10".
        std::vector<std::string> v;
        for (std::size_t k = 0; k < args.size(); ++k) {
            const std::string& x = args[k];
            // What follows "--" is books only.
            if (x == "--") break;
            if (x.empty() || x[0] != '-') continue;
            const std::string name = x.substr(0, x.find('='));
            const bool takesNext = valueOptions.count(name) && x.find('=') == std::string::npos;
            if (name != "--from-list") {
                v.push_back(x);
                if (takesNext && k + 1 < args.size()) v.push_back(args[k + 1]);
            }
            // Skips the value for --from-list as well, although neither it nor its name was kept.
            if (takesNext) ++k;
        }
        return v;
    }

    // Only the voicing options of the batch: what continue takes.
    static std::vector<std::string> voicingArgs(const std::vector<std::string>& options) {
        // continue declares only the voicing options and would refuse a job option as unknown, so
        // those are dropped together with their values.
        std::set<std::string> valueOptions, flags;
        addVoicingOptions(valueOptions, flags);
        std::set<std::string> jobValues, jobFlags;
        addJobOptions(jobValues, jobFlags);
        std::vector<std::string> v;
        for (std::size_t k = 0; k < options.size(); ++k) {
            const std::string name = options[k].substr(0, options[k].find('='));
            const bool inlineValue = options[k].find('=') != std::string::npos;
            if (valueOptions.count(name) || flags.count(name)) {
                v.push_back(options[k]);
                if (valueOptions.count(name) && !inlineValue && k + 1 < options.size())
                    v.push_back(options[++k]);
            } else if (jobValues.count(name) && !inlineValue) {
                // Steps over the value of a dropped option; otherwise a value that looks like a
                // voicing option would be taken for one.
                ++k;
            }
        }
        return v;
    }

    // Where convert puts the book: the working folder + the title from the file name.
    static std::string bookFolder(const std::vector<std::string>& options,
                                  const std::string& book) {
        // Must give the very folder convert writes to: finishedRun looks there for a finished
        // voicing, and the resume check compares the result with the resume file.
        std::set<std::string> valueOptions, flags;
        addJobOptions(valueOptions, flags);
        addVoicingOptions(valueOptions, flags);
        Args a(options, valueOptions, flags);
        std::string work = fs::current_path().string();
        if (auto w = a.value("--workdir")) work = fs::absolute(*w).lexically_normal().string();
        // The title is appended directly, with no separator added, in the same form as Dest +
        // bookName of a resume point.
        const std::string dest = conv::destFromWorkFolder(work);
        // A folder cut from another book of the same title is not this book's (convert
        // chooses the same one).
        return dest + conv::bookTitleFor(
                          dest, conv::titleFromFileName(fs::path(book).filename().string()), book);
    }

    // `retryFailed`: books that failed before are tried again (batch --continue).
    int runBatch(Batch& b, bool retryFailed, std::ostream& out, std::ostream& err) {
        int done = 0, skipped = 0;
        std::vector<std::string> failed;
        double seconds = 0;
        // A reference, so a state set on `k` is what saveBatch(b) writes.
        for (auto& k : b.books) {
            const std::string folder = bookFolder(b.options, k.path);
            // Settled in an earlier session. Their time is measured again so that the total covers
            // the whole batch and not just the books voiced now.
            if (k.state == BookState::Done || k.state == BookState::Skipped) {
                double s = 0;
                if (finishedRun(folder, &s)) seconds += s;
                ++(k.state == BookState::Done ? done : skipped);
                continue;
            }
            if (k.state == BookState::Failed && !retryFailed) {
                failed.push_back(k.path);
                continue;
            }
            // Only a Pending book is skipped for a finished folder; one that is Current or Failed
            // goes on to continue or convert.
            if (k.state == BookState::Pending && finishedRun(folder)) {
                err << "Пропущена (уже озвучена в «" << folder << "»): " << k.path << "\n";
                k.state = BookState::Skipped;
                saveBatch(b);
                double s = 0;
                finishedRun(folder, &s);
                seconds += s;
                ++skipped;
                continue;
            }
            // The book in progress resumes from its chunk when the resume file is its own.
            bool resume = false;
            // Resuming needs three things: the resume file names this book's folder, the folder
            // exists, and no cut mismatch is reported. An Error from the check leaves `resume`
            // false, and the book is converted from its beginning.
            if (k.state == BookState::Current || k.state == BookState::Failed) {
                try {
                    conv::ResumePoint rp = conv::readResumeFile(conv::kResumeFileName);
                    resume = rp.Dest + rp.bookName == folder && fs::is_directory(folder) &&
                             conv::resumeCutMismatch(rp, folder, conv::kResumeFileName).empty();
                } catch (const Error&) {
                }
            }
            // Saved before the run, so that even a process that dies midway leaves the book marked
            // for --continue.
            k.state = BookState::Current;
            saveBatch(b);
            err << "Книга: " << k.path << (resume ? " (продолжение)" : "") << "\n";
            std::vector<std::string> words;
            if (resume) {
                // No folder is passed: continue then takes the place from the resume file just
                // compared with this book.
                words = {"continue"};
                auto v = voicingArgs(b.options);
                words.insert(words.end(), v.begin(), v.end());
            } else {
                // The path was made absolute when the batch was built, so it cannot start with "-"
                // and be read as an option.
                words = {"convert", k.path};
                words.insert(words.end(), b.options.begin(), b.options.end());
            }
            int code;
            {
                ContinueHintByBatch hint;  // the one hint is the batch's, below
                code = dispatch(words, out, err);
            }
            // Returns with the book still Current in the file, so --continue starts with it again.
            // Other failures only mark their book, and the batch moves on.
            if (code == kExitInterrupted || code == kExitUsage) {
                err << "Пакет остановлен. Продолжить: vocarta-cli batch --continue\n";
                return code;
            }
            k.state = code == kExitOk ? BookState::Done : BookState::Failed;
            saveBatch(b);
            if (code == kExitOk) {
                ++done;
                double s = 0;
                // Adds nothing when the folder holds no finished voicing, as after a text-only
                // run.
                if (finishedRun(folder, &s)) seconds += s;
            } else {
                failed.push_back(k.path);
            }
        }
        out << "Пакет: книг озвучено " << done << ", пропущено (уже были) " << skipped
            << ", с ошибками " << failed.size() << "; общая длительность "
            << formatDuration(seconds) << "\n";
        for (const auto& f : failed) out << "  с ошибками: " << f << "\n";
        std::error_code ec;
        // With failures the file stays, since --continue is what tries those books again. A failed
        // removal is ignored and does not change the exit code.
        if (failed.empty()) fs::remove(kBatchFileName, ec);  // nothing left to continue
        return failed.empty() ? kExitOk : kExitFailure;
    }
};

}  // namespace

std::unique_ptr<Command> makeBatchCommand() {
    return std::make_unique<BatchCommand>();
}

}  // namespace vocarta::cli
