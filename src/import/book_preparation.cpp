#include "import/book_preparation.h"

#include <string>

#include "conversion/conversion_state.h"
#include "import/ebook_info.h"

namespace vocarta::import {

conversion::PrepareResult prepareBook(conversion::ConversionJob& job,
                                      const ImportOptions& options) {
    conversion::JobParameters& p = job.parameters();
    if (!p.bookPath.empty() && needsImport(p.bookPath)) {
        // The imported text stays in the book folder: continuing never needs the original.
        ConversionText t =
            importForConversion(p.bookPath, conversion::destFromWorkFolder(p.workFolder), options);
        if (conversion::ConversionObserver* o = job.observer()) {
            for (const auto& w : t.book.warnings) o->warning("Внимание: " + w);
            o->warning("Книга импортирована (" + formatName(p.bookPath) + "): " + t.textPath +
                       "; пропущено символов, которых нет в Windows-1251: " +
                       std::to_string(t.book.dropped));
        }
        job.setSourceBook(p.bookPath);  // the book folder records the e-book, not its text
        p.bookPath = t.textPath;
        p.nazvanie = t.nazvanie;
    }
    return job.prepare();
}

}  // namespace vocarta::import
