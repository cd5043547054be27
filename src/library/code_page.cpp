#include "library/code_page.h"

#include <array>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "library/recoder.h"
#include "text/error.h"
#include "text/input_file.h"
#include "text/system_error.h"

namespace vocarta::library {

namespace {

// Russian letter frequencies in per cent, а..я (cp1251 order), then ё.
constexpr std::array<double, 33> kFrequency = {
    8.01, 1.59, 4.54, 1.70,  2.98, 8.45, 0.94, 1.65, 7.35, 1.21, 3.49,  // а б в г д е ж з и й к
    4.40, 3.21, 6.70, 10.97, 2.81, 4.73, 5.47, 6.26, 2.62, 0.26, 0.97,  // л м н о п р с т у ф х
    0.48, 1.44, 0.73, 0.36,  0.04, 1.90, 1.74, 0.32, 0.64, 2.01, 0.04,  // ц ч ш щ ъ ы ь э ю я ё
};

// Weights per cp1251 byte: how much a byte read this way looks like Russian prose.
// Capitals cost a little (prose is mostly small letters, but a title page may be all
// capitals, where only the letter frequencies can tell), a typographic sign more, and
// anything else (pseudo-graphics, control codes) a lot.
struct Weights {
    static constexpr double kCapital = 0.3;
    std::array<double, 256> w{};
    Weights() {
        for (int c = 0; c < 256; ++c) w[c] = -8.0;
        for (int k = 0; k < 32; ++k) {
            w[0xE0 + k] = std::log(kFrequency[k]);
            w[0xC0 + k] = std::log(kFrequency[k]) - kCapital;
        }
        w[0xB8] = std::log(kFrequency[32]);
        w[0xA8] = std::log(kFrequency[32]) - kCapital;
    }
};

// Typographic signs each code page really has beside its letters (no-break space, dashes,
// quotes, ellipsis, "№", "°", "§"). Read through the source's own table they would turn
// into arbitrary bytes, so they are scored on the source byte itself.
bool isSign(int code, unsigned char b) {
    switch (code) {
        case kCodeWindows:
            return b == 0x84 || b == 0x85 || (b >= 0x91 && b <= 0x97) || b == 0xA0 || b == 0xA7 ||
                   b == 0xAB || b == 0xB0 || b == 0xB9 || b == 0xBB;
        case kCodeDos:
            return b == 0xF8 || b == 0xFC || b == 0xFF;
        case kCodeKoi:
            return b == 0x9A || b == 0x9C;
        case kCodeIso:
            return b == 0xA0 || b == 0xF0 || b == 0xFD;
        default:
            return false;
    }
}

// Valid UTF-8 with at least one multi-byte character. When the sample was cut from a longer
// text, a sequence cut off at its end is forgiven.
bool looksUtf8(std::string_view s, bool cut) {
    bool multi = false;
    std::size_t k = 0;
    while (k < s.size()) {
        auto b = static_cast<unsigned char>(s[k]);
        if (b < 0x80) {
            ++k;
            continue;
        }
        std::size_t len = b >= 0xC2 && b <= 0xDF   ? 2
                          : b >= 0xE0 && b <= 0xEF ? 3
                          : b >= 0xF0 && b <= 0xF4 ? 4
                                                   : 0;
        if (len == 0) return false;
        for (std::size_t j = 1; j < len; ++j) {
            if (k + j >= s.size()) return cut && multi;
            auto c = static_cast<unsigned char>(s[k + j]);
            if ((c & 0xC0) != 0x80) return false;
        }
        multi = true;
        k += len;
    }
    return multi;
}

// UTF-16 without a byte-order mark: in Russian text nearly every high byte is 0x00 (ASCII)
// or 0x04 (Cyrillic), at the even positions for big-endian and the odd ones for little-endian,
// while the low bytes are almost never zero. No 8-bit Russian text looks like that.
int looksUtf16(std::string_view s) {
    const std::size_t units = s.size() / 2;
    if (units < 8) return 0;
    std::size_t high[2] = {0, 0}, zero[2] = {0, 0};
    for (std::size_t k = 0; k < units * 2; ++k) {
        auto b = static_cast<unsigned char>(s[k]);
        if (b == 0x00 || b == 0x04) ++high[k % 2];
        if (b == 0x00) ++zero[k % 2];
    }
    for (int odd = 0; odd < 2; ++odd) {
        const int even = 1 - odd;
        if (high[odd] * 10 >= units * 9 && zero[odd] > 0 && zero[even] * 50 <= units)
            return odd ? kCodeUtf16Le : kCodeUtf16Be;
    }
    return 0;
}

// Which of the byte code pages reads most like Russian, and by how much.
CodePageGuess judgeByteCodePages(std::string_view sample) {
    static const Weights weights;
    constexpr std::array<int, 4> candidates = {kCodeWindows, kCodeDos, kCodeKoi, kCodeIso};
    std::array<double, 4> scores{};
    std::size_t high = 0;
    for (char ch : sample) high += static_cast<unsigned char>(ch) >= 0x80;
    for (std::size_t k = 0; k < candidates.size(); ++k) {
        const int code = candidates[k];
        double score = 0.0;
        for (char ch : sample) {
            auto b = static_cast<unsigned char>(ch);
            if (b < 0x80) continue;
            if (isSign(code, b)) {
                score -= 3.0;
                continue;
            }
            auto c = code == kCodeWindows ? b : static_cast<unsigned char>(recodeByte(b, code));
            score += c == '?' ? -8.0 : weights.w[c];
        }
        scores[k] = score;
    }
    // Ties (plain ASCII above all) stay with Windows-1251, the program's own encoding.
    std::size_t best = 0;
    for (std::size_t k = 1; k < candidates.size(); ++k)
        if (scores[k] > scores[best]) best = k;
    std::size_t second = best == 0 ? 1 : 0;
    for (std::size_t k = 0; k < candidates.size(); ++k)
        if (k != best && scores[k] > scores[second]) second = k;
    CodePageGuess g;
    g.code = candidates[best];
    g.letters = high;
    g.margin = high ? (scores[best] - scores[second]) / static_cast<double>(high) : 0.0;
    g.confident = high == 0 || (high >= kConfidentLetters && g.margin >= kConfidentMargin);
    if (!g.confident) g.runnerUp = candidates[second];
    return g;
}

}  // namespace

std::string codePageName(int code) {
    switch (code) {
        case kCodeWindows:
            return "Windows-1251";
        case kCodeDos:
            return "DOS (866)";
        case kCodeKoi:
            return "KOI8-R";
        case kCodeIso:
            return "ISO 8859-5";
        case kCodeUtf8:
            return "UTF-8";
        case kCodeUtf16Le:
            return "UTF-16 LE";
        case kCodeUtf16Be:
            return "UTF-16 BE";
        default:
            return "?";
    }
}

std::optional<int> codePageFromName(const std::string& name) {
    std::string n;
    for (char c : name)
        if (c != '-' && c != '_')
            n += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (n == "cp1251" || n == "windows1251" || n == "win1251") return kCodeWindows;
    if (n == "koi8r" || n == "koi8" || n == "koi") return kCodeKoi;
    if (n == "cp866" || n == "ibm866" || n == "866" || n == "dos") return kCodeDos;
    if (n == "iso88595" || n == "iso") return kCodeIso;
    if (n == "utf8") return kCodeUtf8;
    return std::nullopt;
}

std::string codePageOptionName(int code) {
    switch (code) {
        case kCodeWindows:
            return "cp1251";
        case kCodeDos:
            return "cp866";
        case kCodeKoi:
            return "koi8-r";
        case kCodeIso:
            return "iso-8859-5";
        case kCodeUtf8:
            return "utf-8";
        default:
            return {};
    }
}

int guessCodePage(std::string_view bytes) {
    if (bytes.substr(0, 2) == "\xFF\xFE") return kCodeUtf16Le;
    if (bytes.substr(0, 2) == "\xFE\xFF") return kCodeUtf16Be;
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return kCodeUtf8;
    std::string_view sample = bytes.substr(0, kGuessSampleBytes);
    if (int utf16 = looksUtf16(sample)) return utf16;
    if (looksUtf8(sample, sample.size() < bytes.size())) return kCodeUtf8;

    return judgeByteCodePages(sample).code;
}

CodePageGuess judgeCodePage(std::string_view bytes) {
    CodePageGuess g;
    std::string_view sample = bytes.substr(0, kGuessSampleBytes);
    g.code = guessCodePage(bytes);
    if (g.code != kCodeWindows && g.code != kCodeDos && g.code != kCodeKoi && g.code != kCodeIso)
        return g;  // a byte-order mark, UTF-16's zero bytes or valid UTF-8 leave no doubt
    return judgeByteCodePages(sample);
}

namespace {
std::string readSample(const std::string& path) {
    std::FILE* f = text::openInputFile(path);
    // One byte past the sample tells the guess that the text goes on, so a UTF-8 letter cut
    // at the sample's end is not taken for a broken one.
    std::string buf(kGuessSampleBytes + 1, '\0');
    std::size_t got = std::fread(buf.data(), 1, buf.size(), f);
    int bad = std::ferror(f) ? errno : 0;
    std::fclose(f);
    if (bad) throw Error("Ошибка чтения файла «" + path + "»: " + systemErrorText(bad));
    buf.resize(got);
    return buf;
}
}  // namespace

int guessFileCodePage(const std::string& path) {
    return guessCodePage(readSample(path));
}

CodePageGuess judgeFileCodePage(const std::string& path) {
    return judgeCodePage(readSample(path));
}

std::optional<int> hintedCodePage(const std::string& path) {
    int code = kCodeWindows;
    try {
        code = guessFileCodePage(path);
    } catch (const Error&) {
        return std::nullopt;
    }
    switch (code) {
        case kCodeDos:
        case kCodeKoi:
        case kCodeIso:
        case kCodeUtf8:
        case kCodeUtf16Le:
        case kCodeUtf16Be:
            return code;
        default:
            return std::nullopt;
    }
}

bool looksBinary(std::string_view bytes) {
    std::string_view sample = bytes.substr(0, kGuessSampleBytes);
    if (sample.empty() || guessCodePage(sample) == kCodeUtf16Le ||
        guessCodePage(sample) == kCodeUtf16Be)
        return false;
    std::size_t control = 0;
    for (char ch : sample) {
        auto b = static_cast<unsigned char>(ch);
        if (b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != '\f') ++control;
    }
    return control * 20 > sample.size();
}

bool fileLooksBinary(const std::string& path) {
    try {
        return looksBinary(readSample(path));
    } catch (const Error&) {
        return false;
    }
}

}  // namespace vocarta::library
