#pragma once
// The text side of prepare and convert: the dictionaries loaded, the book imported or
// checked for its code page, and prepared into chunks.
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "args.h"
#include "conversion/conversion_job.h"
#include "conversion/job_parameters.h"
#include "dictionary/dictionary.h"
#include "import/book_reading.h"
#include "standard_streams.h"

namespace vocarta::cli {

// Loads the dictionaries in order: the first replaces what is in memory, the others are
// merged into it. Throws vocarta::Error when one cannot be read.
void loadDictionaries(const std::vector<std::string>& paths, dictionary::Dictionary& d);

struct PreparedBook {
    conversion::PrepareResult result;
    std::string bookName;
};

// The book named on the command line as an absolute path; "-" is standard input, kept for
// the run in `standardInput` as a book titled «Книга» (its book folder is «Книга», or
// «Книга (2)»… when that holds another book).
std::string bookArgument(const std::string& argument, std::optional<TemporaryFile>& standardInput);

// How the book of prepare and convert is read (--code-page, else the guess); called before
// anything is written. vocarta::Error for a file that is mostly not text, a book of
// nothing but blanks, and a book whose code page cannot be told (saying how to name it).
vocarta::import::BookReading planReading(const Args& a, const std::string& bookPath);

// The text side of prepare and convert: loads the dictionaries, makes the working folder,
// reads the book as `reading` says (through the import, saying in which code page, when
// it is not Windows-1251), and prepares it with Ctrl-C as the stop button. Problems on the
// way are written to `err`; vocarta::Error when the book cannot be prepared.
PreparedBook prepareBook(const conversion::JobParameters& p, const import::BookReading& reading,
                         const std::vector<std::string>& dictionaries, std::ostream& err);

}  // namespace vocarta::cli
