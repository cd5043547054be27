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

// The code page a user names: "cp1251" (or "windows-1251"), "koi8-r", "cp866" (or "dos"),
// "iso-8859-5", "utf-8", letter case, "-" and "_" aside; nullopt for any other name.
std::optional<int> codePageFromName(const std::string& name);
// The names codePageFromName takes, as a user is told them: "cp1251, koi8-r, ...".
inline constexpr const char* kCodePageNames = "cp1251, koi8-r, cp866, iso-8859-5, utf-8";
// The name of `code` that codePageFromName takes back ("koi8-r"); empty for UTF-16.
std::string codePageOptionName(int code);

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

// The guess and whether it can be acted on. A byte-order mark, UTF-16's pattern, valid
// UTF-8 and plain ASCII are certain. Among the byte code pages the best must read as
// Russian clearly better than the next (by kConfidentMargin a byte from 128 up, over at
// least kConfidentLetters such bytes); a short text, or one that reads about as well in two
// of them, is not confident, and `runnerUp` names the other. (Over pieces of the corpus's
// books in all four code pages, every wrong guess had fewer than 24 such bytes; from 40 on,
// every right one had a margin over 0.25. A book's sample has thousands of them, at margins
// near 0.9 for KOI8-R against Windows-1251, the closest pair.)
inline constexpr std::size_t kConfidentLetters = 32;
inline constexpr double kConfidentMargin = 0.25;
struct CodePageGuess {
    int code = kCodeWindows;
    bool confident = true;
    int runnerUp = kCodeNone;  // set when not confident
    std::size_t letters = 0;   // bytes from 128 up in the sample
    double margin = 0.0;       // how much better than the next, a byte
};
CodePageGuess judgeCodePage(std::string_view bytes);
// The same for a file's first bytes; vocarta::Error when it cannot be read.
CodePageGuess judgeFileCodePage(const std::string& path);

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
