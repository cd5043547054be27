/*
 * Prepares a book for voicing: resolves the book argument, settles how its bytes are read, loads
 * the dictionaries and runs the preparation job. planReading comes first and yields the
 * BookReading that prepareBook later needs. Failures leave as exceptions, while mere warnings go
 * to the error stream through an observer.
 */
#include "book_preparation.h"

#include <filesystem>
#include <new>
#include <ostream>

#include "conversion/conversion_state.h"
#include "conversion/resume_file.h"
#include "dictionary_files.h"
#include "import/book_import.h"
#include "import/book_preparation.h"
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

// Declaration order matters here: the job holds a pointer to `problems`, and the guard uses the
// job's stop flag, so each must be destroyed before what it refers to.
PreparedBook prepareWith(const conv::JobParameters& given, const import::BookReading& reading,
                         const dictionary::Dictionary* dictionary, std::ostream& err) {
    WorkFolder workFolder(given.workFolder);
    const conv::JobParameters& p = given;
    ProblemsToStream problems(err);
    conv::ConversionJob job(p, dictionary, &problems);
    PreparedBook book;
    {
        InterruptGuard guard(job.stopFlag());
        book.result = import::prepareBook(job, reading);
    }
    // Reached only when the preparation returned; an exception leaves the function without keep().
    workFolder.keep();
    book.bookName = job.state().bookName;
    return book;
}

}  // namespace

// For standard input the returned path names the file owned by `standardInput`, so the caller must
// hold that optional for as long as the path is used. Other arguments are normalised as text only:
// "a/../b.txt" becomes b.txt in the current directory, whether or not it exists.
std::string bookArgument(const std::string& argument, std::optional<TemporaryFile>& standardInput) {
    if (!isStandardStream(argument))
        return std::filesystem::absolute(argument).lexically_normal().string();
    standardInput.emplace("Книга.txt");
    saveStandardInput(*standardInput, import::kMaxBookBytes);
    return standardInput->path();
}

// (Spelt out in full: clang-format takes a line that begins with "import" for a module's.)
vocarta::import::BookReading planReading(const Args& a, const std::string& bookPath) {
    vocarta::import::BookReading r = vocarta::import::planBookReading(bookPath, codePageOption(a));
    if (r.unclear)
        throw Error(
            r.unclearMessage + ". Книга не подготовлена; укажите её кодировку: " + "--code-page " +
            library::codePageOptionName(r.likely) + " или --code-page " +
            library::codePageOptionName(r.other) + " (кодировки: " + library::kCodePageNames + ")");
    return r;
}

PreparedBook prepareBook(const conv::JobParameters& p, const import::BookReading& reading,
                         const std::vector<std::string>& dictionaries, std::ostream& err) {
    dictionary::Dictionary dictionary;
    loadDictionaries(dictionaries, dictionary);
    try {
        // The job gets a null dictionary when no paths were given, rather than an empty one. The
        // dictionary is local, which is enough because the job ends inside prepareWith.
        return prepareWith(p, reading, dictionaries.empty() ? nullptr : &dictionary, err);
    } catch (const std::bad_alloc&) {
        throw Error("недостаточно памяти, чтобы подготовить книгу «" + p.bookPath + "»");
    }
}

}  // namespace vocarta::cli
