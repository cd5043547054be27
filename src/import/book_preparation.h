#pragma once
// The text side of a run as both the window and vocarta-cli start it: a book that must be
// imported (an e-book, text in UTF-16 or UTF-8, or in another code page the guess is sure
// of) goes in through its imported text in the book folder, and what the import has to say
// reaches the job's observer as warnings.
//
// Usage:
//   import::BookReading reading = import::planBookReading(path, chosen);  // before writing
//   conversion::ConversionJob job(params, &dictionary, &observer);
//   conversion::PrepareResult r = import::prepareBook(job, reading);  // vocarta::Error as
//   prepare()
#include "conversion/conversion_job.h"
#include "import/book_import.h"
#include "import/book_reading.h"

namespace vocarta::import {

// Imports the job's book when `reading` says so (the job then reads the imported text, and
// its book folder records the book the user chose), then prepares it. Which code page the
// book is read in, the import's warnings and the characters it had to leave out are told
// through the job's observer before the preparation starts. Throws vocarta::Error, having
// prepared nothing, when the book cannot be imported.
conversion::PrepareResult prepareBook(conversion::ConversionJob& job, const BookReading& reading,
                                      const ImportOptions& options = {});

// The same with the reading planned here (the book's code page guessed, not named). Throws
// vocarta::Error, having written nothing, for a book planBookReading refuses or whose code
// page is unclear.
conversion::PrepareResult prepareBook(conversion::ConversionJob& job,
                                      const ImportOptions& options = {});

}  // namespace vocarta::import
