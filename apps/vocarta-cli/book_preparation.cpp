#include "book_preparation.h"

#include <filesystem>
#include <new>
#include <ostream>

#include "conversion/conversion_state.h"
#include "conversion/resume_file.h"
#include "dictionary_files.h"
#include "import/book_import.h"
#include "import/ebook_info.h"
#include "job_options.h"
#include "library/code_page.h"
#include "run_guards.h"
#include "settings/default_dictionary.h"
#include "text/error.h"

namespace vocarta::cli {

namespace conv = vocarta::conversion;

void loadDictionaries(const std::vector<std::string>& paths, dictionary::Dictionary& d) {
    loadNamedDictionaries(d, paths, settings::loadDictionaryFile);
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

PreparedBook prepareWith(const conv::JobParameters& given, const import::BookReading& reading,
                         const dictionary::Dictionary* dictionary, std::ostream& err) {
    WorkFolder workFolder(given.workFolder);
    conv::JobParameters p = given;
    if (reading.import) {
        if (!reading.notice.empty()) err << reading.notice << "\n";
        // The imported text stays in the book folder: continuing never needs the original.
        import::ConversionText t = import::importForConversion(
            p.bookPath, conv::destFromWorkFolder(p.workFolder), {}, reading.codePage);
        for (const auto& w : t.book.warnings) err << "Внимание: " << w << "\n";
        err << "Книга импортирована (" << import::formatName(p.bookPath) << "): " << t.textPath
            << "; пропущено символов, которых нет в Windows-1251: " << t.book.dropped << "\n";
        p.bookPath = t.textPath;
        p.nazvanie = t.nazvanie;
    }
    ProblemsToStream problems(err);
    conv::ConversionJob job(p, dictionary, &problems);
    job.setSourceBook(given.bookPath);
    PreparedBook book;
    {
        InterruptGuard guard(job.stopFlag());
        book.result = job.prepare();
    }
    workFolder.keep();
    book.nazvanie = job.state().nazvanie;
    return book;
}

}  // namespace

std::string bookArgument(const std::string& argument, std::optional<TemporaryFile>& standardInput) {
    if (!isStandardStream(argument))
        return std::filesystem::absolute(argument).lexically_normal().string();
    standardInput.emplace("Книга.txt");
    saveStandardInput(*standardInput, import::kMaxBookBytes);
    return standardInput->path();
}

import::BookReading planReading(const Args& a, const std::string& bookPath){
    import::BookReading r = import::planBookReading(bookPath, codePageOption(a));
if (r.unclear)
    throw Error(
        r.unclearMessage + ". Книга не подготовлена; укажите её кодировку: " + "--code-page " +
        library::codePageOptionName(r.likely) + " или --code-page " +
        library::codePageOptionName(r.other) + " (кодировки: " + library::kCodePageNames + ")");
return r;
}  // namespace vocarta::cli

PreparedBook prepareBook(const conv::JobParameters& p, const import::BookReading& reading,
                         const std::vector<std::string>& dictionaries, std::ostream& err) {
    dictionary::Dictionary dictionary;
    loadDictionaries(dictionaries, dictionary);
    try {
        return prepareWith(p, reading, dictionaries.empty() ? nullptr : &dictionary, err);
    } catch (const std::bad_alloc&) {
        throw Error("недостаточно памяти, чтобы подготовить книгу «" + p.bookPath + "»");
    }
}

}  // namespace vocarta::cli
