#include "speech/phoneme_ids.h"

#include <algorithm>

#include "speech/latin_decomposition.h"

namespace vocarta::speech {
namespace {

// The code points of a UTF-8 text; a malformed byte stands for itself.
std::u32string codePoints(std::string_view s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
        char32_t c = extra == 0   ? b
                     : extra == 1 ? (b & 0x1F)
                     : extra == 2 ? (b & 0x0F)
                                  : (b & 0x07);
        bool ok = extra >= 0;
        for (int k = 1; ok && k <= extra; ++k) {
            if (i + k >= s.size()) {
                ok = false;
                break;
            }
            const unsigned char n = static_cast<unsigned char>(s[i + k]);
            if ((n & 0xC0) != 0x80) ok = false;
            c = (c << 6) | (n & 0x3F);
        }
        if (!ok) {
            out += static_cast<char32_t>(b);
            ++i;
            continue;
        }
        out += c;
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

std::string utf8Of(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (c >> 18));
        s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

// The longest known cluster at each place becomes one phoneme.
std::vector<std::string> mergeClusters(const std::vector<std::string>& phonemes,
                                       const VoiceConfig& voice) {
    if (voice.vowelClusters.empty()) return phonemes;
    std::size_t longest = 0;
    for (const auto& c : voice.vowelClusters) longest = std::max(longest, c.size());
    std::vector<std::string> out;
    for (std::size_t i = 0; i < phonemes.size();) {
        std::size_t matched = 0;
        for (std::size_t n = std::min(longest, phonemes.size() - i); n > 1 && !matched; --n)
            for (const auto& c : voice.vowelClusters)
                if (c.size() == n && std::equal(c.begin(), c.end(), phonemes.begin() + i)) {
                    matched = n;
                    break;
                }
        if (matched) {
            std::string joined;
            for (std::size_t k = 0; k < matched; ++k) joined += phonemes[i + k];
            out.push_back(joined);
            i += matched;
        } else {
            out.push_back(phonemes[i++]);
        }
    }
    return out;
}

std::vector<std::string> decomposed(std::string_view ipa) {
    std::u32string points;
    for (char32_t c : codePoints(ipa))
        if (!decomposeLatin(c, points)) points += c;
    std::vector<std::string> out;
    out.reserve(points.size());
    for (char32_t c : points) out.push_back(utf8Of(c));
    return out;
}

// eSpeak marks a word it reads in another language's phonemes with "(en)" … "(ru)".
std::string withoutLanguageSwitches(const std::string& ipa) {
    std::string out;
    for (std::size_t i = 0; i < ipa.size(); ++i) {
        if (ipa[i] == '(') {
            std::size_t close = ipa.find(')', i + 1);
            if (close != std::string::npos && close > i + 1) {
                i = close;
                continue;
            }
        }
        out += ipa[i];
    }
    return out;
}

}  // namespace

std::vector<std::string> splitPhonemes(std::string_view ipaUtf8, const VoiceConfig& voice) {
    return mergeClusters(decomposed(ipaUtf8), voice);
}

std::vector<std::vector<std::string>> sentencePhonemes(const std::vector<PhonemeClause>& clauses,
                                                       const VoiceConfig& voice) {
    std::vector<std::vector<std::string>> sentences;
    std::vector<std::string> current;
    auto close = [&] {
        if (!current.empty()) sentences.push_back(mergeClusters(current, voice));
        current.clear();
    };
    for (const PhonemeClause& c : clauses) {
        std::string ipa = withoutLanguageSwitches(c.ipa);
        if (c.mark) ipa += c.mark;
        if (c.mark == ',' || c.mark == ':' || c.mark == ';') ipa += ' ';
        for (std::string& p : decomposed(ipa)) current.push_back(std::move(p));
        if (c.endsSentence) close();
    }
    close();
    return sentences;
}

PhonemeIds phonemeIds(const std::vector<std::string>& phonemes, const VoiceConfig& voice) {
    PhonemeIds out;
    const auto& map = voice.phonemeIds;
    const std::vector<std::int64_t>& pad = map.at(kPadPhoneme);
    auto add = [&](const std::vector<std::int64_t>& ids, bool padded) {
        out.ids.insert(out.ids.end(), ids.begin(), ids.end());
        if (padded) out.ids.insert(out.ids.end(), pad.begin(), pad.end());
    };
    add(map.at(kStartPhoneme), true);
    for (const std::string& p : phonemes) {
        auto it = map.find(p);
        if (it == map.end()) {
            ++out.skipped;
            out.unknown.insert(p);
            continue;
        }
        add(it->second, true);
    }
    add(map.at(kEndPhoneme), false);
    return out;
}

}  // namespace vocarta::speech
