/*
 * Turns IPA into model ids in stages that keep no state between calls. sentencePhonemes() cleans
 * the clauses, splits them into code points and merges the voice's clusters; spokenParts() cuts
 * such a list to size; phonemeIds() looks each phoneme up and frames the result. Clusters must be
 * merged before the cut, so that each counts as one phoneme and is not split between two parts.
 */
#include "speech/phoneme_ids.h"

#include <algorithm>

#include "speech/latin_decomposition.h"
#include "text/cp1251.h"

namespace vocarta::speech {
namespace {

// The code points of a UTF-8 text; a malformed byte stands for itself.
std::u32string codePoints(std::string_view s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        char32_t c = 0;
        const std::size_t len = text::decodeUtf8(s, i, c);
        // The cast through unsigned char stops a byte such as 0xE9 from being sign-extended: it
        // becomes U+00E9. Stepping by 1 when the decoder returns 0 keeps the loop moving.
        out += len ? c : static_cast<char32_t>(static_cast<unsigned char>(s[i]));
        i += len ? len : 1;
    }
    return out;
}

std::string utf8Of(char32_t c) {
    std::string s;
    text::appendUtf8(s, c);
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
        // Tries the longest length first and stops at 2, since a single phoneme needs no merging.
        // With clusters "a i" and "a i u", the input a, i, u becomes one "aiu". The bound by what
        // is left keeps the comparison inside the list.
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
    // decomposeLatin() puts the pieces into `points` itself; when it returns false, the code point
    // is added unchanged.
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
            // Only a closed pair with something inside is dropped: "(en)abc(ru)" gives "abc",
            // while "()" and an unclosed "(" stay.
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
        // Merging waits for the whole sentence, and an empty one is dropped, so callers get no
        // sentence without phonemes.
        if (!current.empty()) sentences.push_back(mergeClusters(current, voice));
        current.clear();
    };
    for (const PhonemeClause& c : clauses) {
        std::string ipa = withoutLanguageSwitches(c.ipa);
        // The mark joins the text before it is split and so becomes a phoneme of its own. Clauses
        // "a" with ',' and "b" with '.' give a, ",", " ", b, ".".
        if (c.mark) ipa += c.mark;
        if (c.mark == ',' || c.mark == ':' || c.mark == ';') ipa += ' ';
        for (std::string& p : decomposed(ipa)) current.push_back(std::move(p));
        if (c.endsSentence) close();
    }
    close();
    return sentences;
}

std::vector<std::vector<std::string>> spokenParts(const std::vector<std::string>& sentence,
                                                  std::size_t limit) {
    std::vector<std::vector<std::string>> parts;
    // A limit of 0 would cut parts of no length and the loop would never end.
    if (limit == 0) limit = 1;
    std::size_t at = 0;
    while (sentence.size() - at > limit) {
        // Both lengths include the space, so the next part starts with a sound, and later finds
        // overwrite earlier ones. With limit 5, the phonemes a "," " " b " " c give cut 3 and
        // space 5; the clause mark wins, and the parts hold 3 phonemes each.
        std::size_t cut = 0, space = 0;  // lengths of the part
        for (std::size_t n = 1; n <= limit; ++n) {
            const std::string& p = sentence[at + n - 1];
            if (p == " ") {
                space = n;
                const std::string& before = n >= 2 ? sentence[at + n - 2] : std::string();
                if (before == "," || before == ";" || before == ":") cut = n;
            }
        }
        const std::size_t length = cut ? cut : space ? space : limit;
        parts.emplace_back(sentence.begin() + static_cast<std::ptrdiff_t>(at),
                           sentence.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
    }
    // The loop leaves at least one phoneme over, so `parts` is empty here only for a sentence that
    // fits whole; an empty sentence gives one empty part.
    if (at < sentence.size() || parts.empty())
        parts.emplace_back(sentence.begin() + static_cast<std::ptrdiff_t>(at), sentence.end());
    return parts;
}

PhonemeIds phonemeIds(const std::vector<std::string>& phonemes, const VoiceConfig& voice) {
    PhonemeIds out;
    const auto& map = voice.phonemeIds;
    // at() throws std::out_of_range when the voice has no padding id; the start and the end are
    // looked up the same way.
    const std::vector<std::int64_t>& pad = map.at(kPadPhoneme);
    // A phoneme may have several ids; the padding follows the group, not each id. Phonemes p and q
    // come out as ^ _ p _ q _ $.
    auto add = [&](const std::vector<std::int64_t>& ids, bool padded) {
        out.ids.insert(out.ids.end(), ids.begin(), ids.end());
        if (padded) out.ids.insert(out.ids.end(), pad.begin(), pad.end());
    };
    add(map.at(kStartPhoneme), true);
    for (const std::string& p : phonemes) {
        auto it = map.find(p);
        if (it == map.end()) {
            // Counts each occurrence, while the set keeps each phoneme once. No padding is added
            // for it, so its neighbours stay one padding apart.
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
