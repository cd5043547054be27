/*
 * Builds what the library displays for a chosen book. A book that needs importing is run through
 * the whole import, and its preview, size and sounding time are computed from the resulting lines;
 * any other book is handed to library::selectBook. Failures of type Error do not leave these
 * functions on the import path: they end up as text in `error`, beside the fields already filled.
 */
#include "import/ebook_info.h"

#include <filesystem>

#include "conversion/job_parameters.h"
#include "import/book_import.h"
#include "library/code_page.h"
#include "library/preview.h"
#include "text/error.h"
#include "text/line_reader.h"

namespace vocarta::import {

library::BookInfo importedBookInfo(const std::string& bookPath, const library::Speeds& speeds,
                                   std::string_view decimalSeparator) {
    library::BookInfo info;
    info.bookPath = bookPath;
    info.bookName =
        conversion::titleFromFileName(std::filesystem::path(bookPath).filename().string());
    info.recodeCaption = "Записать " + info.bookName + ".WIN";
    try {
        info.fileSize = text::fileSize(bookPath);
    } catch (const Error&) {
        // The import below says why the file cannot be read.
    }
    // The path, name, caption and file size are set before this block, so they are still shown
    // when the import fails; the preview and the size of the text then keep their initial values.
    try {
        const ImportedBook book = importBook(bookPath);
        std::uint64_t size = 0;
        // Two bytes are added per line for its line break: lines of 10 and 0 bytes give 12 + 2 =
        // 14.
        for (const auto& l : book.lines) size += l.size() + 2;
        for (std::size_t k = 0; k < book.lines.size() && k < library::kPreviewLines; ++k)
            info.preview.push_back(book.lines[k]);
        info.size = size;
        // The maximum is kept at 1 or more, so a book with no lines still has a non-empty progress
        // range.
        info.bookProgressMaximum = static_cast<std::int64_t>(std::max<std::uint64_t>(1, size));
        info.estimate = library::soundingEstimate(size, speeds, decimalSeparator);
        info.soundingSeconds = library::soundingHours(size, speeds) * 3600;
        info.bookTitle = book.metadata.title;
        info.authors = book.metadata.authors;
    } catch (const Error& e) {
        info.error = e.what();
    }
    return info;
}

SelectedBook selectBook(const std::string& folder, const std::string& fileName,
                        const library::Speeds& speeds, std::string_view decimalSeparator) {
    const std::string path = (std::filesystem::path(folder) / fileName).string();
    SelectedBook b;
    if (needsImport(path)) {
        b.info = importedBookInfo(path, speeds, decimalSeparator);
        return b;
    }
    b.info = library::selectBook(folder, fileName, speeds, decimalSeparator);
    // A code page is looked up only for a book that was read without error; the import branch has
    // already returned with `recodeFrom` empty.
    if (b.info.error.empty()) b.recodeFrom = library::hintedCodePage(b.info.bookPath);
    return b;
}

std::string formatName(const std::string& bookPath) {
    switch (formatOfName(bookPath)) {
        case BookFormat::Fb2:
            return "FB2";
        case BookFormat::Fb2Zip:
            return "FB2 в zip-архиве";
        case BookFormat::Epub:
            return "EPUB";
        case BookFormat::Html:
            return "HTML";
        default:
            return "текст";
    }
}

}  // namespace vocarta::import
