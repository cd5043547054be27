#pragma once
// What the library shows about a book that is imported before it is read (an e-book, or
// UTF-16 text): its preview, size and sounding time come from the imported text.
#include <string>
#include <string_view>

#include "library/book_info.h"

namespace vocarta::import {

// As library::bookInfo, from the imported text: `size` is the size of that text in bytes
// (the sounding time follows it, not the markup of the file). An import error is in `error`.
library::BookInfo importedBookInfo(const std::string& bookPath, const library::Speeds& speeds,
                                   std::string_view decimalSeparator);

// Human name of the book's format by its file name ("FB2", "EPUB", ...; "текст").
std::string formatName(const std::string& bookPath);

}  // namespace vocarta::import
