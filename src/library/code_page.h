#pragma once
// Code page numbers as the recoding buttons and `cod` use them, and a guess of a book's
// code page from its first bytes.
//
// 1 is Windows-1251, the program's own encoding and the target of every recoding; 2, 3 and
// 5 are the sources the buttons offer (there never was a 4). UTF-8 gets a number of its own
// so that today's books can be recoded the same way.
#include <optional>
#include <string>
#include <string_view>

namespace vocarta::library {

inline constexpr int kCodeNone = 0;     // `cod` before any code page was chosen
inline constexpr int kCodeWindows = 1;  // Windows-1251
inline constexpr int kCodeDos = 2;      // code page 866, button "DOS"
inline constexpr int kCodeKoi = 3;      // KOI8-R, button "KOI"
inline constexpr int kCodeIso = 5;      // ISO 8859-5, button "ISO"
inline constexpr int kCodeUtf8 = 8;     // UTF-8
// UTF-16 is not a byte code page: the recoding buttons cannot read it, the import can.
inline constexpr int kCodeUtf16Le = 16;  // UTF-16, little-endian
inline constexpr int kCodeUtf16Be = 17;  // UTF-16, big-endian

// Human name of a code page number ("KOI8-R"); "?" for an unknown number.
std::string codePageName(int code);

// How many leading bytes the guess looks at.
inline constexpr std::size_t kGuessSampleBytes = 16 * 1024;

// The most likely code page of a Russian text from the letter statistics of its first
// kGuessSampleBytes bytes: UTF-16 first (kCodeUtf16Le/Be for a byte-order mark, or for the
// unmistakable pattern of zero and 0x04 high bytes of Russian UTF-16 without one); kCodeUtf8 for
// valid UTF-8 with non-ASCII characters (or a UTF-8 byte-order mark), otherwise whichever of
// Windows-1251, 866, KOI8-R and ISO 8859-5 reads most like Russian. Plain ASCII counts as
// Windows-1251 (nothing to recode).
int guessCodePage(std::string_view bytes);

// The same for a file's first bytes; vocarta::Error when it cannot be read.
int guessFileCodePage(const std::string& path);

// The hint both faces give when a book is picked: the code page the book seems to be in
// when that is one there is advice for (866, KOI8-R, ISO 8859-5 and UTF-8 are recoded,
// UTF-16 is imported); nullopt for Windows-1251 and for a file that cannot be read (its
// reading reports that itself).
std::optional<int> hintedCodePage(const std::string& path);

// True when the first kGuessSampleBytes bytes are mostly not text: more than one in twenty
// is a control byte other than tab, line ends and form feed (a picture, an archive, a
// program). UTF-16 text is not binary.
bool looksBinary(std::string_view bytes);
// The same for a file's first bytes; false when it cannot be read.
bool fileLooksBinary(const std::string& path);

}  // namespace vocarta::library
