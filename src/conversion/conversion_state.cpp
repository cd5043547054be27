#include "conversion/conversion_state.h"

#include <filesystem>

#include "conversion/encoder_command.h"
#include "text/error.h"

namespace vocarta::conversion {

std::string chunkName(int nomer) {
    std::string digits = std::to_string(nomer);
    if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
    return digits;
}

bool isChunkFileName(const std::string& name) {
    std::size_t dot = name.find('.');
    if (dot < 4 || dot == std::string::npos) return false;
    for (std::size_t i = 0; i < dot; ++i)
        if (name[i] < '0' || name[i] > '9') return false;
    std::string ext = name.substr(dot);
    return ext == ".txt" || ext == ".wav" || ext == ".mp3";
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
    nomer = k;
    n = chunkName(nomer);
    std::string base = bookFolder() + "/" + n;
    w = base + ".txt";
    wav = base + ".wav";
    mp3 = base + ".mp3";
    Lame = lameLine(encoderProgram(p), p.encoderOptions, wav, mp3);
}

void ConversionState::nextNomer(const JobParameters& p, ConversionObserver* observer) {
    setChunk(nomer + 1, p);
    if (observer) {
        observer->chunkNumber(n);
        observer->pump(false);
    }
}

void checkTitle(const std::string& nazvanie) {
    if (nazvanie.empty()) throw Error("Не задано название книги: папку книги не из чего составить");
    if (nazvanie == "." || nazvanie == ".." || nazvanie.find('/') != std::string::npos ||
        nazvanie.find('\0') != std::string::npos)
        throw Error("Название книги «" + nazvanie +
                    "» не годится для папки книги: оно вело бы за пределы рабочего каталога");
}

}  // namespace vocarta::conversion
