#pragma once
// ConversionState: the values one run keeps between its procedures (start, text
// preparation, chunk loop, stop), and the chunk naming `nextChunk` that derives a chunk's
// file names and encoder command line from its number.
//
// Paths (`Dest`, `w`, `wav`, `mp3`, `bookPath`, `bookName`) are UTF-8 file-system names;
// `line` holds cp1251 bytes. `Dest` always ends with "/".
#include <cstdint>
#include <string>
#include <string_view>

#include "conversion/conversion_observer.h"
#include "conversion/job_parameters.h"

namespace vocarta::conversion {

// The chunk fill every chunk starts with.
inline constexpr std::int64_t kChunkFillStart = 150;

struct ConversionState {
    std::string Dest;                // working folder + "/"
    std::string bookName;            // book title; the book folder is Dest + bookName
    std::string bookPath;            // full path of the current book
    int chunkNumber = 0;             // current chunk, from 1
    int start = 0;                   // first chunk to voice (resume file line 1)
    int lastChunk = 0;               // last chunk of the book (resume file line 2)
    std::string n;                   // chunk name of `chunkNumber`
    std::string w, wav, mp3;         // the current chunk's text, WAV and MP3 paths
    std::string Lame;                // encoder command line text for the current chunk
    double maximum = 0;              // chunk budget in counted characters
    std::int64_t chunkFill = 0;      // chunk fill
    std::int64_t preparedChars = 0;  // characters of the book prepared so far
    std::string line;                // the line being prepared (cp1251)
    int dialog = 0;                  // 1 while the line is a dialog line, then markDialogue's state
    std::string cutId;               // the cut the book folder holds (cut_record.h); may be empty

    std::string bookFolder() const { return Dest + bookName; }

    // Advances `chunkNumber` by one and derives n, w, wav, mp3 and Lame from it. The chunk
    // number is shown through the observer (which may be null), followed by a repaint.
    void nextChunk(const JobParameters& p, ConversionObserver* observer = nullptr);
    // Sets the file names for chunk `k` without touching the observer: chunkNumber = k.
    void setChunk(int k, const JobParameters& p);
};

// Chunk name: four digits with leading zeros; from 10000 on the full number, so that no
// chunk name is ever used twice in a book.
std::string chunkName(int chunkNumber);

// The chunk whose file is named `name`: chunkName(k) followed by ".txt", ".wav" or ".mp3"
// ("0003.txt" is chunk 3, "12345.mp3" chunk 12345). 0 for every other name: other
// extensions, "0000.txt", "00012.mp3" (not how chunk 12 is named), and numbers too large for
// a chunk. The one rule of what a chunk file is.
int chunkNumberOf(std::string_view name);

// True for a name a chunk's files can have (chunkNumberOf() is not 0).
bool isChunkFileName(const std::string& name);

// The working folder with exactly one "/" at its end (the current directory when empty).
std::string destFromWorkFolder(const std::string& workFolder);

// The encoder program to name in the command line: the picked one, else "lame" on PATH.
std::string encoderProgram(const JobParameters& p);

// Throws vocarta::Error when a book title would not name one folder inside the working
// folder: empty, "." or "..", or holding "/" (which also rules out empty path parts and
// absolute paths) or a NUL character.
void checkTitle(const std::string& bookName);

}  // namespace vocarta::conversion
