/*
 * Converts a chunk number to its file names and back, and settles the folder, title and encoder
 * those names go with. setChunk() rebuilds the names, paths and encoder line together from the
 * number, so they cannot drift apart; Dest and bookName must be set before it runs. nextChunk() is
 * the same step for the following number, plus the report to the observer.
 */
#include "conversion/conversion_state.h"

#include <filesystem>
#include <limits>

#include "conversion/encoder_command.h"
#include "text/error.h"

namespace vocarta::conversion {

std::string chunkName(int chunkNumber) {
    std::string digits = std::to_string(chunkNumber);
    // 12 becomes "0012" while 12345 stays whole. The size test also keeps the unsigned subtraction
    // from wrapping round.
    if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
    return digits;
}

int chunkNumberOf(std::string_view name) {
    const std::size_t dot = name.find('.');
    if (dot == std::string_view::npos || dot < 4) return 0;
    // Taken from the first dot, so "0003.txt.mp3" matches no extension and is refused.
    const std::string_view ext = name.substr(dot);
    if (ext != ".txt" && ext != ".wav" && ext != ".mp3") return 0;
    // Four digits with leading zeros, or more without: chunkName()'s names only.
    if (dot > 4 && name[0] == '0') return 0;
    int k = 0;
    for (std::size_t i = 0; i < dot; ++i) {
        const char c = name[i];
        if (c < '0' || c > '9') return 0;
        // Tested before multiplying, because signed overflow is undefined. With a 32-bit int,
        // 214748364 may be followed by 7 but not by 8.
        if (k > (std::numeric_limits<int>::max() - (c - '0')) / 10) return 0;
        k = k * 10 + (c - '0');
    }
    return k;
}

bool isChunkFileName(const std::string& name) {
    return chunkNumberOf(name) > 0;
}

std::string destFromWorkFolder(const std::string& workFolder) {
    std::string d = workFolder.empty() ? std::filesystem::current_path().string() : workFolder;
    if (d.back() != '/') d += '/';
    return d;
}

std::string encoderProgram(const JobParameters& p) {
    return p.encoderPath.empty() ? std::string(kDefaultEncoderName) : p.encoderPath;
}

void ConversionState::setChunk(int k, const JobParameters& p) {
    chunkNumber = k;
    n = chunkName(chunkNumber);
    std::string base = bookFolder() + "/" + n;
    w = base + ".txt";
    wav = base + ".wav";
    mp3 = base + ".mp3";
    Lame = lameLine(encoderProgram(p), p.encoderOptions, wav, mp3);
}

void ConversionState::nextChunk(const JobParameters& p, ConversionObserver* observer) {
    setChunk(chunkNumber + 1, p);
    // The state is already complete here, so an observer sees the new chunk's values.
    if (observer) {
        observer->chunkNumber(n);
        observer->pump(false);
    }
}

void checkTitle(const std::string& bookName) {
    if (bookName.empty()) throw Error("Не задано название книги: папку книги не из чего составить");
    if (bookName == "." || bookName == ".." || bookName.find('/') != std::string::npos ||
        bookName.find('\0') != std::string::npos)
        throw Error("Название книги «" + bookName +
                    "» не годится для папки книги: оно вело бы за пределы рабочего каталога");
}

}  // namespace vocarta::conversion
