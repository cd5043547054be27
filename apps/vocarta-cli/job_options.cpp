#include "job_options.h"

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <optional>
#include <ostream>

#include "code_page_hint.h"
#include "conversion/conversion_state.h"
#include "conversion/resume_file.h"
#include "import/book_import.h"
#include "import/ebook_info.h"
#include "settings/default_dictionary.h"
#include "text/error.h"
#include "text/system_error.h"

namespace vocarta::cli {

namespace conv = vocarta::conversion;

void addJobOptions(std::set<std::string>& valueOptions, std::set<std::string>& flags) {
    valueOptions.insert({"--workdir", "--dict", "--minutes", "--speed", "--pitch", "--pause"});
    flags.insert({"--no-trim-tails", "--single-file", "--no-dict", "--with-default-dict"});
}

std::string jobOptionsUsage() {
    using std::to_string;
    return "  --workdir DIR     рабочий каталог, в нём появится папка книги (по умолчанию "
           "текущий)\n"
           "  --dict FILE       словарь произношения; можно несколько, объединяются по порядку\n"
           "                    (без --dict — словарь ударений по умолчанию)\n"
           "  --no-dict         без словаря, даже по умолчанию\n"
           "  --with-default-dict  после словарей --dict ещё и словарь по умолчанию (для\n"
           "                    одних и тех же слов действуют правила из --dict)\n"
           "  --minutes N       примерная длительность фрагмента в минутах, " +
           to_string(conv::kChunkMinutesRange.min) + "–" + to_string(conv::kChunkMinutesRange.max) +
           " (15)\n"
           "  --speed N,N,N     скорость: повествование, речь персонажа, слова автора, " +
           to_string(conv::kSpeedRange.min) + "–" + to_string(conv::kSpeedRange.max) +
           " (136,150,136)\n"
           "  --pitch N,N,N     высота голоса в том же порядке, " +
           to_string(conv::kPitchRange.min) + "–" + to_string(conv::kPitchRange.max) +
           " (100,130,90)\n"
           "  --pause N         пауза в конце абзаца, мс, " +
           to_string(conv::kPauseRange.min) + "–" + to_string(conv::kPauseRange.max) +
           " (500)\n"
           "  --no-trim-tails   не обрезать хвосты: конец фрагмента повторяется шесть раз\n"
           "  --single-file     единым файлом: вся книга в 0001.txt, без озвучки\n";
}

void applyJobOptions(const Args& a, conv::JobParameters& p, std::vector<std::string>& dicts) {
    namespace fs = std::filesystem;
    if (auto w = a.value("--workdir")) {
        if (w->empty()) throw UsageError("--workdir: не указан каталог");
        p.workFolder = fs::absolute(*w).lexically_normal().string();
    } else {
        p.workFolder = fs::current_path().string();
    }
    dicts = a.values("--dict");
    for (auto& d : dicts)
        if (d.empty()) throw UsageError("--dict: не указан файл словаря");
    p.chunkMinutes = a.intValue("--minutes", p.chunkMinutes, conv::kChunkMinutesRange.min,
                                conv::kChunkMinutesRange.max);
    if (auto s = a.intList("--speed", 3, conv::kSpeedRange.min, conv::kSpeedRange.max)) {
        p.narrationSpeed = (*s)[0];
        p.speechSpeed = (*s)[1];
        p.authorSpeed = (*s)[2];
    }
    if (auto h = a.intList("--pitch", 3, conv::kPitchRange.min, conv::kPitchRange.max)) {
        p.narrationPitch = (*h)[0];
        p.speechPitch = (*h)[1];
        p.authorPitch = (*h)[2];
    }
    p.paragraphPause =
        a.intValue("--pause", p.paragraphPause, conv::kPauseRange.min, conv::kPauseRange.max);
    if (a.flag("--no-trim-tails")) p.trimTails = false;
    if (a.flag("--single-file")) p.textOnly = true;
}

WorkFolder::WorkFolder(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path p(path);
    if (!p.has_filename()) p = p.parent_path();  // "dir/" names "dir"
    std::vector<fs::path> missing;
    for (fs::path q = p; !q.empty() && !fs::exists(q, ec); q = q.parent_path()) {
        missing.push_back(q);
        if (q == q.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (!fs::create_directory(*it, ec) && !fs::is_directory(*it)) {
            std::string why = systemErrorText(ec);
            removeMade();
            throw vocarta::Error("Не удалось создать рабочий каталог «" + path + "»: " + why);
        }
        m_made.push_back(it->string());
    }
    if (!fs::is_directory(p, ec))
        throw vocarta::Error("Рабочий каталог «" + path + "» — не каталог");
}

WorkFolder::~WorkFolder() {
    removeMade();
}

void WorkFolder::removeMade() {
    // Only empty folders go: remove() refuses the others.
    std::error_code ec;
    for (auto it = m_made.rbegin(); it != m_made.rend(); ++it)
        if (!m_keep) std::filesystem::remove(*it, ec);
    m_made.clear();
}

void loadDictionaries(const std::vector<std::string>& paths, dictionary::Dictionary& d) {
    settings::loadDictionaryFiles(d, paths);
}

void addDefaultDictionary(const Args& a, std::vector<std::string>& dicts, std::ostream& err) {
    if (a.flag("--no-dict")) {
        if (a.has("--dict") || a.flag("--with-default-dict"))
            throw UsageError("--no-dict: нельзя вместе с --dict и --with-default-dict");
        dicts.clear();
        return;
    }
    if (!dicts.empty() && !a.flag("--with-default-dict")) return;
    const std::string def = settings::defaultDictionaryPath();
    if (def.empty()) {
        err << "Словаря ударений по умолчанию нет среди данных программы: текст без него\n";
        return;
    }
    err << "Словарь ударений по умолчанию: " << def << "\n";
    dicts.push_back(def);
}

namespace {

// Preparation takes seconds at most: only its problems are shown.
class ProblemsToStream : public conv::ConversionObserver {
  public:
    explicit ProblemsToStream(std::ostream& err) : m_err(err) {}
    void warning(const std::string& text) override { m_err << text << "\n"; }

  private:
    std::ostream& m_err;
};

}  // namespace

PreparedBook prepareBook(const conv::JobParameters& given,
                         const std::vector<std::string>& dictionaries, std::ostream& err) {
    dictionary::Dictionary dictionary;
    loadDictionaries(dictionaries, dictionary);
    WorkFolder workFolder(given.workFolder);
    conv::JobParameters p = given;
    if (import::needsImport(p.bookPath)) {
        // The imported text stays in the book folder: continuing never needs the original.
        import::ConversionText t =
            import::importForConversion(p.bookPath, conv::destFromWorkFolder(p.workFolder));
        for (const auto& w : t.book.warnings) err << "Внимание: " << w << "\n";
        err << "Книга импортирована (" << import::formatName(p.bookPath) << "): " << t.textPath
            << "; пропущено символов, которых нет в Windows-1251: " << t.book.dropped << "\n";
        p.bookPath = t.textPath;
        p.nazvanie = t.nazvanie;
    } else if (std::string w = codePageWarning(p.bookPath); !w.empty()) {
        err << w << "\n";
    }
    ProblemsToStream problems(err);
    conv::ConversionJob job(p, dictionaries.empty() ? nullptr : &dictionary, &problems);
    PreparedBook book;
    {
        InterruptGuard guard(job.stopFlag());
        book.result = job.prepare();
    }
    workFolder.keep();
    book.nazvanie = job.state().nazvanie;
    return book;
}

namespace {

std::atomic<bool>* g_interruptFlag = nullptr;
struct sigaction g_oldInt, g_oldTerm;

extern "C" void onInterrupt(int) {
    if (g_interruptFlag) g_interruptFlag->store(true);
}

}  // namespace

InterruptGuard::InterruptGuard(std::atomic<bool>& flag) {
    g_interruptFlag = &flag;
    struct sigaction sa {};
    sa.sa_handler = onInterrupt;
    sigemptyset(&sa.sa_mask);
    // The second signal takes its usual course. SA_RESTART: a read or write the signal
    // interrupts goes on, so a stop is a stop and never a failed system call.
    sa.sa_flags = SA_RESETHAND | SA_RESTART;
    sigaction(SIGINT, &sa, &g_oldInt);
    sigaction(SIGTERM, &sa, &g_oldTerm);
}

InterruptGuard::~InterruptGuard() {
    sigaction(SIGINT, &g_oldInt, nullptr);
    sigaction(SIGTERM, &g_oldTerm, nullptr);
    g_interruptFlag = nullptr;
}

}  // namespace vocarta::cli
