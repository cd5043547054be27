#pragma once
// The advice given when a book does not look like Windows-1251: prepare and convert read it
// themselves; the recode (or import) command writes it in Windows-1251.
#include <string>

namespace vocarta::cli {

// `word` as the shell reads it back unchanged: as it is when that is safe, else in single
// quotes, so that a printed command works when pasted.
std::string shellQuote(const std::string& word);

// "…её копию в Windows-1251 запишет команда recode: vocarta-cli recode 'BOOK' --from X"
// for a likely code page `code` other than Windows-1251; empty for Windows-1251.
std::string recodeHint(const std::string& book, int code);

// A warning for prepare and convert: empty when the book looks like Windows-1251 or cannot
// be read (the preparation reports that itself).
std::string codePageWarning(const std::string& book);

}  // namespace vocarta::cli
