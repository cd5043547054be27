#pragma once
// Recoding of books from the older Russian code pages (and UTF-8) into Windows-1251.
//
// `Recode` is the byte table lookup of one line. A Recoder is what the library tab keeps:
// the source code page `cod` last chosen with a code page button, which stays chosen
// across books, the recoded preview, and the writing of the copy title + ".win".
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/code_page.h"

namespace vocarta::library {

// One line of source code page `Src` (kCodeDos, kCodeKoi or kCodeIso) in Windows-1251, of
// the same length. Bytes below 128 are copied; a byte the table lacks becomes "?" and is
// counted in *lost. Any other `Src` (0 included) has no table, so every byte from 128 up
// becomes "?".
std::string Recode(std::string_view Char, int Src, std::size_t* lost = nullptr);

// One line in any source code page, UTF-8 included (characters cp1251 lacks become "?").
std::string recodeLine(std::string_view line, int src, std::size_t* lost = nullptr);

// The Windows-1251 byte that the table of `src` writes for source byte `b` (b >= 128),
// or '?' when the table lacks it.
char recodeByte(unsigned char b, int src);

struct RecodePreview {
    std::vector<std::string> lines;     // bookPreview: up to 100 recoded lines, cp1251
    std::optional<std::uint64_t> size;  // fileSizeBox: set once a line was read
    std::string error;                  // why reading stopped early; empty when it did not
};

struct RecodeResult {
    std::string path;         // `w`: the copy written (UTF-8 path)
    std::uint64_t lines = 0;  // lines written
    std::uint64_t lost = 0;   // characters that became "?"
};

// The copy's path: the book's folder, its title (file name up to the first ".") and ".win".
std::string recodedCopyPath(const std::string& bookPath);

// Writes the recoded copy of `bookPath` next to it, replacing an older copy atomically
// (a failed write leaves the old copy as it was). The copy's name comes from the book being
// recoded, never from an older selection. Throws vocarta::Error when `src` names no source
// code page (0 included: nothing was chosen), when the book cannot be read, or when the
// copy would be the book itself.
RecodeResult recodeBook(const std::string& bookPath, int src);

class Recoder {
  public:
    int cod() const { return m_cod; }

    // Code page button: recoded preview of the current book `bookPath`; remembers `c`
    // as `cod` whether or not the book could be read.
    RecodePreview preview(const std::string& bookPath, int c);

    // recodeButton: recodes the file selected in the library list with `cod`.
    RecodeResult write(const std::string& folder, const std::string& fileName) const;

  private:
    int m_cod = kCodeNone;
};

}  // namespace vocarta::library
