/*
 * Runs the import, when one is needed, in front of the job's own preparation. The shorter overload
 * plans the reading and hands it to the longer one, which points the job's parameters at the
 * imported text and then calls job.prepare(). Without an import the parameters reach prepare()
 * unchanged.
 */
#include "import/book_preparation.h"

#include <string>

#include "conversion/conversion_state.h"
#include "import/ebook_info.h"
#include "text/error.h"

namespace vocarta::import {

conversion::PrepareResult prepareBook(conversion::ConversionJob& job, const BookReading& reading,
                                      const ImportOptions& options) {
    conversion::JobParameters& p = job.parameters();
    conversion::ConversionObserver* o = job.observer();
    if (!p.bookPath.empty() && reading.import) {
        if (o && !reading.notice.empty()) o->warning(reading.notice);
        // The imported text stays in the book folder: continuing never needs the original.
        ConversionText t = importForConversion(
            p.bookPath, conversion::destFromWorkFolder(p.workFolder), options, reading.codePage);
        if (o) {
            for (const auto& w : t.book.warnings) o->warning("Внимание: " + w);
            o->warning("Книга импортирована (" + formatName(p.bookPath) + "): " + t.textPath +
                       "; пропущено символов, которых нет в Windows-1251: " +
                       std::to_string(t.book.dropped));
        }
        // Has to run before the next line, which overwrites the only path to the chosen file held
        // in the parameters.
        job.setSourceBook(p.bookPath);  // the book folder records the e-book, not its text
        p.bookPath = t.textPath;
        p.bookName = t.bookName;
    }
    return job.prepare();
}

conversion::PrepareResult prepareBook(conversion::ConversionJob& job,
                                      const ImportOptions& options) {
    const std::string& book = job.parameters().bookPath;
    const BookReading reading = book.empty() ? BookReading{} : planBookReading(book);
    // The other overload does not look at reading.unclear, so a caller that plans the reading
    // itself must make this check first.
    if (reading.unclear) throw Error(reading.unclearMessage + ". Книга не подготовлена");
    return prepareBook(job, reading, options);
}

}  // namespace vocarta::import
