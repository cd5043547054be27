#pragma once
// What the library shows about a book as the conversion will read it: of one that is
// imported first (an e-book, or UTF-8 or UTF-16 text) the preview, size and sounding time
// come from the imported text.
#include <optional>
#include <string>
#include <string_view>

#include "library/book_info.h"

namespace vocarta::import {

// As library::bookInfo, from the imported text: `size` is the size of that text in bytes
// (the sounding time follows it, not the markup of the file). An import error is in `error`.
library::BookInfo importedBookInfo(const std::string& bookPath, const library::Speeds& speeds,
                                   std::string_view decimalSeparator);

// A click on `fileName` in the library list of `folder`, as the conversion will read the
// book: one that needs the import (an e-book, UTF-8 or UTF-16 text) through its imported
// text, any other as library::selectBook shows it.
struct SelectedBook {
    library::BookInfo info;
    // The code page to offer recoding from: that of a plain-text book that reads without
    // error and seems not to be in Windows-1251. None for a book read through the import,
    // which reads its own code page.
    std::optional<int> recodeFrom;
};
SelectedBook selectBook(const std::string& folder, const std::string& fileName,
                        const library::Speeds& speeds, std::string_view decimalSeparator);

// Human name of the book's format by its file name ("FB2", "EPUB", ...; "текст").
std::string formatName(const std::string& bookPath);

}  // namespace vocarta::import
