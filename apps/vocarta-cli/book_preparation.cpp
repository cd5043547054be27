#include "book_preparation.h"

#include <new>
#include <ostream>

#include "code_page_hint.h"
#include "conversion/conversion_state.h"
#include "conversion/resume_file.h"
#include "dictionary_files.h"
#include "import/book_import.h"
#include "import/book_preparation.h"
#include "import/ebook_info.h"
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

PreparedBook prepareWith(const conv::JobParameters& given, const dictionary::Dictionary* dictionary,
                         std::ostream& err) {
    WorkFolder workFolder(given.workFolder);
    const conv::JobParameters& p = given;
    // A book that is imported tells its own problems, through `problems`.
    if (!import::needsImport(p.bookPath)) {
        if (std::string w = codePageWarning(p.bookPath); !w.empty()) err << w << "\n";
    }
    ProblemsToStream problems(err);
    conv::ConversionJob job(p, dictionary, &problems);
    PreparedBook book;
    {
        InterruptGuard guard(job.stopFlag());
        book.result = import::prepareBook(job);
    }
    workFolder.keep();
    book.nazvanie = job.state().nazvanie;
    return book;
}

}  // namespace

PreparedBook prepareBook(const conv::JobParameters& p, const std::vector<std::string>& dictionaries,
                         std::ostream& err) {
    dictionary::Dictionary dictionary;
    loadDictionaries(dictionaries, dictionary);
    try {
        return prepareWith(p, dictionaries.empty() ? nullptr : &dictionary, err);
    } catch (const std::bad_alloc&) {
        throw Error("недостаточно памяти, чтобы подготовить книгу «" + p.bookPath + "»");
    }
}

}  // namespace vocarta::cli
