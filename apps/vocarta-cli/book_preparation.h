#pragma once
// The text side of prepare and convert: the dictionaries loaded, the book imported or
// checked for its code page, and prepared into chunks.
#include <iosfwd>
#include <string>
#include <vector>

#include "conversion/conversion_job.h"
#include "conversion/job_parameters.h"
#include "dictionary/dictionary.h"

namespace vocarta::cli {

// Loads the dictionaries in order: the first replaces what is in memory, the others are
// merged into it. Throws vocarta::Error when one cannot be read.
void loadDictionaries(const std::vector<std::string>& paths, dictionary::Dictionary& d);

struct PreparedBook {
    conversion::PrepareResult result;
    std::string nazvanie;
};

// The text side of prepare and convert: loads the dictionaries, makes the working folder,
// warns about a book that does not look like Windows-1251, and prepares the book with
// Ctrl-C as the stop button. Problems on the way are written to `err`; vocarta::Error when
// the book cannot be prepared.
PreparedBook prepareBook(const conversion::JobParameters& p,
                         const std::vector<std::string>& dictionaries, std::ostream& err);

}  // namespace vocarta::cli
