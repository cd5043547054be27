#pragma once
// A book's lines prepared one by one as a conversion prepares them, into the first chunk of
// a book folder in a temporary folder, with the default job parameters.
#include <filesystem>
#include <functional>
#include <string>

#include "conversion/conversion_state.h"
#include "conversion/text_preparation.h"
#include "support/test_support.h"
#include "text/line_reader.h"

namespace vocarta::testing {

class LinePreparation {
  public:
    // `chunkBudget`: how much one chunk holds (the tests want everything in the first).
    explicit LinePreparation(double chunkBudget = 1e9) {
        s.Dest = dir.str() + "/";
        s.bookName = "book";
        std::filesystem::create_directory(s.bookFolder());
        s.cutter = conversion::ChunkCutter(chunkBudget, p.textOnly);
    }

    // Where a test may write the book: <dir>/book.txt.
    std::string bookFile() const { return dir.file("book.txt"); }
    // The first chunk's text, as written.
    std::string chunkFile() const { return s.bookFolder() + "/0001.txt"; }

    // Prepares every line of the cp1251 book at `bookPath`; `afterEachLine` sees `s.line`
    // (and the rest of the state) as each line was written. The chunk is closed at the end.
    void prepareBook(const std::string& bookPath,
                     const std::function<void()>& afterEachLine = nullptr) {
        text::LineReader book(bookPath);
        prep.setBook(&book);
        s.nextChunk(p);
        prep.openChunk();
        s.cutter.startChunk();
        while (book.next(s.line)) {
            prep.prepareLine();
            if (afterEachLine) afterEachLine();
        }
        prep.closeChunk();
        prep.setBook(nullptr);
    }

    TempDir dir;
    const conversion::JobParameters p;
    conversion::ConversionState s;
    conversion::TextPreparation prep{s, p, nullptr, nullptr};
};

}  // namespace vocarta::testing
