#pragma once
// The text side of a run as both the window and vocarta-cli start it: a book that must be
// imported (an e-book, text in UTF-16 or UTF-8) goes in through its imported text in the
// book folder, and what the import has to say reaches the job's observer as warnings.
//
// Usage:
//   conversion::ConversionJob job(params, &dictionary, &observer);
//   conversion::PrepareResult r = import::prepareBook(job);  // vocarta::Error as prepare()
#include "conversion/conversion_job.h"
#include "import/book_import.h"

namespace vocarta::import {

// Imports the job's book when it needs it (the job then reads the imported text, and its
// book folder records the book the user chose), then prepares it. The import's warnings and
// the characters it had to leave out are told through the job's observer before the
// preparation starts. Throws vocarta::Error, having prepared nothing, when the book cannot
// be imported.
conversion::PrepareResult prepareBook(conversion::ConversionJob& job,
                                      const ImportOptions& options = {});

}  // namespace vocarta::import
