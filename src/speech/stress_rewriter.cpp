#include "speech/stress_rewriter.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <unordered_set>

#include "speech/stress_vowel_table.h"
#include "text/cp1251.h"

namespace vocarta::speech {
namespace {

// cp1251 lower-case letters that matter here.
constexpr char kSoftSign = '\xFC';  // ь
constexpr char kHardSign = '\xFA';  // ъ
constexpr char kZhe = '\xE6';       // ж
constexpr char kSha = '\xF8';       // ш
constexpr char kTse = '\xF6';       // ц
constexpr char kChe = '\xF7';       // ч
constexpr char kShcha = '\xF9';     // щ
constexpr char kShortI = '\xE9';    // й
constexpr char kYe = '\xE5';        // е

bool isVowelLetter(char c) {
    return text::isRussianVowel(c);
}

bool isVowelPhoneme(const std::string& p) {
    static const std::unordered_set<std::string> vowels = {
        "a", "A", "a#", "V",  "V#", "o", "O", "8",  "e",   "E",  "E#", "E2",  "E3", "E%",
        "i", "I", "I#", "I2", "I3", "y", "u", "u#", "u\"", "ju", "ja", "ja#", "Y"};
    return vowels.count(p) > 0;
}

bool isVoicedObstruent(const std::string& p) {
    static const std::unordered_set<std::string> s = {"b",  "v",  "g",  "d",  "z",  "Z",
                                                      "b;", "v;", "g;", "d;", "z;", "Z;"};
    return s.count(p) > 0;
}

bool isVoiceless(const std::string& p) {
    static const std::unordered_set<std::string> s = {"p",  "t",  "k",  "f",   "s",  "S",
                                                      "x",  "ts", "tS", "tS;", "S;", "p;",
                                                      "t;", "k;", "f;", "s;",  "x;", "ts;"};
    return s.count(p) > 0;
}

bool isPalatal(const std::string& p) {
    return p == "j" || (!p.empty() && p.back() == ';');
}

class VowelTable {
  public:
    VowelTable() {
        for (const VowelCell& c : stressVowelCells()) {
            m_cells[key(text::utf8ToCp1251(c.letter)[0], contextCode(c.context), c.position)] =
                c.phoneme;
        }
    }

    // The table value with the documented fallbacks, or empty.
    std::string lookup(char letter, const std::string& context, const std::string& position) const {
        std::string noF = position;
        if (!noF.empty() && noF.back() == 'F') noF.pop_back();
        for (const std::string& ctx : chain(context)) {
            if (auto it = m_cells.find(key(letter, ctx, position)); it != m_cells.end())
                return it->second;
            if (noF != position)
                if (auto it = m_cells.find(key(letter, ctx, noF)); it != m_cells.end())
                    return it->second;
        }
        return {};
    }

  private:
    static std::string contextCode(const char* utf8Context) {
        std::string c = utf8Context;
        if (c == "#" || c == "V" || c == "C") return c;
        return text::utf8ToCp1251(c);
    }
    static std::string key(char letter, const std::string& context, const std::string& pos) {
        return std::string(1, letter) + "|" + context + "|" + pos;
    }
    static std::vector<std::string> chain(const std::string& ctx) {
        auto one = [](char c) { return std::string(1, c); };
        if (ctx == one(kShortI)) return {ctx, "C"};
        if (ctx == one(kHardSign)) return {ctx, one(kSoftSign), "C"};
        if (ctx == one(kZhe)) return {ctx, one(kSha), "C"};
        if (ctx == one(kSha)) return {ctx, one(kZhe), "C"};
        if (ctx == one(kTse)) return {ctx, one(kSha), one(kZhe), "C"};
        if (ctx == one(kChe)) return {ctx, one(kShcha), "C"};
        if (ctx == one(kShcha)) return {ctx, one(kChe), "C"};
        if (ctx == "C") return {"C"};
        return {ctx, "C"};
    }

    std::unordered_map<std::string, std::string> m_cells;
};

const VowelTable& vowelTable() {
    static const VowelTable table;
    return table;
}

std::string contextOf(std::string_view part, std::size_t letterPos) {
    if (letterPos == 0) return "#";
    char p = part[letterPos - 1];
    if (isVowelLetter(p)) return "V";
    switch (p) {
        case kSoftSign:
        case kHardSign:
        case kZhe:
        case kSha:
        case kTse:
        case kChe:
        case kShcha:
        case kShortI:
            return std::string(1, p);
        default:
            return "C";
    }
}

struct Token {
    std::string base;
    int stress = 0;  // 0 none, 1 primary, 2 secondary
};

std::vector<Token> tokenize(const std::string& phonemes) {
    std::vector<Token> out;
    std::size_t start = 0;
    while (start <= phonemes.size()) {
        std::size_t bar = phonemes.find('|', start);
        if (bar == std::string::npos) bar = phonemes.size();
        std::string t = phonemes.substr(start, bar - start);
        Token tok;
        while (!t.empty() && (t[0] == '\'' || t[0] == ',')) {
            tok.stress = t[0] == '\'' ? 1 : (tok.stress == 1 ? 1 : 2);
            t.erase(0, 1);
        }
        tok.base = t;
        if (!t.empty()) out.push_back(tok);
        start = bar + 1;
    }
    return out;
}

}  // namespace

std::string stressedPhonemeInput(std::string_view part, int stressVowel,
                                 const std::vector<std::string>& espeakClauses, bool evenIfOwn) {
    if (espeakClauses.size() != 1) return {};
    const std::string& phon = espeakClauses[0];
    if (phon.empty() || phon.find(' ') != std::string::npos) return {};
    std::vector<Token> tokens = tokenize(phon);

    std::vector<std::size_t> letterPos;
    for (std::size_t i = 0; i < part.size(); ++i)
        if (isVowelLetter(part[i])) letterPos.push_back(i);
    std::vector<std::size_t> vowelTok;
    for (std::size_t t = 0; t < tokens.size(); ++t)
        if (isVowelPhoneme(tokens[t].base)) vowelTok.push_back(t);
    const int n = static_cast<int>(vowelTok.size());
    if (n != static_cast<int>(letterPos.size()) || n == 0) return {};
    // A stress in another part of the word stands just outside this one: every vowel
    // here is unstressed, before it (m = n) or after it (m = -1).
    const bool stressHere = stressVowel >= 0 && stressVowel < kStressInALaterPart;
    const int m = stressVowel == kStressInALaterPart ? n : stressVowel;
    if (m < -1 || m > n || (stressHere && m >= n)) return {};

    int ownPrimary = -1, ownSecondary = -1;
    for (int k = 0; k < n; ++k) {
        int s = tokens[vowelTok[k]].stress;
        if (s == 1 && ownPrimary < 0) ownPrimary = k;
        if (s == 2 && ownSecondary < 0) ownSecondary = k;
    }
    if (stressHere && ownPrimary == m && !evenIfOwn) return {};
    const int ref = ownPrimary >= 0 ? ownPrimary : ownSecondary;

    auto caretBetween = [&](int a, int b) {
        const std::size_t end = b < n ? vowelTok[b] : tokens.size();
        for (std::size_t t = vowelTok[a] + 1; t < end; ++t)
            if (tokens[t].base == "I^") return true;
        return false;
    };
    auto position = [&](int k, int s) {
        const char* p = k == s       ? "S"
                        : k == s - 1 ? (caretBetween(k, s) ? "-2" : "-1")
                        : k < s      ? "-2"
                                     : "+";
        return std::string(p) + (letterPos[k] + 1 == part.size() ? "F" : "");
    };

    const VowelTable& table = vowelTable();
    std::vector<std::string> vowel(n);
    for (int k = 0; k < n; ++k) {
        const char letter = part[letterPos[k]];
        const std::string& own = tokens[vowelTok[k]].base;
        std::string ctx = contextOf(part, letterPos[k]);
        if (letter == kYe && vowelTok[k] > 0) {
            const std::string& before = tokens[vowelTok[k] - 1].base;
            if (before == "Z")
                ctx = std::string(1, kZhe);
            else if (before == "S")
                ctx = std::string(1, kSha);
            else if (before == "ts")
                ctx = std::string(1, kTse);
        }
        if (letter == kYe && own == "E#") {
            vowel[k] = own;
            continue;
        }
        if (ref >= 0 && k != m && k != ref) {
            // A dictionary-specific vowel of eSpeak's (not what the table predicts for
            // where it stands now) stays when the vowel stays unstressed.
            std::string present = table.lookup(letter, ctx, position(k, ref));
            if (present != own) {
                vowel[k] = own;
                continue;
            }
        }
        std::string v = table.lookup(letter, ctx, position(k, m));
        vowel[k] = v.empty() ? own : v;
    }

    std::vector<std::string> out;
    int k = 0;
    for (std::size_t t = 0; t < tokens.size(); ++t) {
        const std::string& base = tokens[t].base;
        if (base == "@-") continue;
        if (!isVowelPhoneme(base)) {
            out.push_back(base);
            if (isVoicedObstruent(base) && t + 1 < tokens.size() && isVoiceless(tokens[t + 1].base))
                out.push_back(";");
            continue;
        }
        std::string v = vowel[k];
        if (k == m) {
            if (v == "E#") v = "E%";
            out.push_back("'" + v);
        } else {
            if (v == "V" && stressHere) {
                for (std::size_t u = t + 1; u < tokens.size(); ++u) {
                    if (tokens[u].base == "@-") continue;
                    if (tokens[u].base == "I^" || isVowelPhoneme(tokens[u].base)) {
                        if (u == vowelTok[m]) v = "V#";
                        break;
                    }
                }
            }
            if (v == "a" && stressHere && k == m - 1 && t > 0 && isPalatal(tokens[t - 1].base))
                v = "V";
            bool shorten = k != 0 && k != n - 1 && !(k == n - 2 && m != n - 1);
            out.push_back((shorten ? "%%" : "") + v);
        }
        ++k;
    }
    std::string r = "[[";
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (i) r += '|';
        r += out[i];
    }
    r += "]]";
    return r;
}

namespace {

bool isWordChar(char c) {
    return c == '<' || text::isLetter(c);
}

void appendChar(EspeakText& out, char c, std::uint32_t origin) {
    // "[[" would switch eSpeak to phoneme input: text brackets never pair up.
    if ((c == '[' || c == ']') && !out.utf8.empty() && out.utf8.back() == c) {
        out.utf8 += ' ';
        out.origin.push_back(origin);
    }
    // eSpeak reads up to a NUL and would drop the rest of the text.
    if (c == '\0') c = ' ';
    if (static_cast<unsigned char>(c) < 0x80) {
        out.utf8 += c;
    } else {
        out.utf8 += text::cp1251ToUtf8(std::string_view(&c, 1));
    }
    out.origin.push_back(origin);
}

void appendAscii(EspeakText& out, const std::string& s, std::uint32_t origin) {
    out.utf8 += s;
    out.origin.insert(out.origin.end(), s.size(), origin);
}

// The vowel index a "<" in the part marks (the first counted one), or -1.
int markedVowel(std::string_view part) {
    int vowels = 0;
    for (std::size_t i = 0; i < part.size(); ++i) {
        if (part[i] == '<') {
            if (i > 0 && isVowelLetter(text::fold(part[i - 1]))) return vowels - 1;
            continue;
        }
        if (isVowelLetter(part[i])) ++vowels;
    }
    return -1;
}

// A one-letter word that eSpeak would spell out («к» is «ка», «ж» «жэ», «б» «бэ», «ль» «эль
// мягкий знак») said as the sound it stands for, as phoneme input that eSpeak runs into the
// neighbouring word: the preposition «к» before a word (voiced before б г д ж з, as in «к
// богу»), the particles «ж», «б», «ль» after one («что ж .», «я б сказал»). eSpeak itself
// devoices «ж» and «б» before a voiceless consonant. Empty when the word is none of these or
// stands elsewhere (the initial «К.», the list item «б)»). `word` is [from, to) of `s`.
std::string oneLetterWordSound(const std::string& s, std::size_t from, std::size_t to) {
    const std::size_t n = to - from;
    if (n == 0 || n > 2) return {};
    auto letterAt = [&](std::size_t k) { return k < s.size() && text::isLetter(s[k]); };
    const char first = text::fold(s[from]);
    if (n == 1 && first == '\xEA') {  // к, К
        // Blanks, then perhaps an opening quote or bracket («к «Звезде»»), then the word.
        std::size_t next = to;
        while (next < s.size() && s[next] == ' ') ++next;
        if (next < s.size() &&
            (s[next] == '\xAB' || s[next] == '"' || s[next] == '(' || s[next] == '\x84'))
            ++next;
        if (next == to || !letterAt(next)) return {};
        const char c = text::fold(s[next]);
        const bool voiced = c == '\xE1' || c == '\xE3' || c == '\xE4' || c == kZhe || c == '\xE7';
        return voiced ? "[[g]]" : "[[k]]";
    }
    // The particles: lower case, after a word and a blank (not after the one-letter
    // conjunctions and prepositions, where they could only be letters: «а б»), and not
    // before a bracket (blanks between), which makes them list letters.
    bool afterWord = from >= 2 && s[from - 1] == ' ' && isWordChar(s[from - 2]);
    if (afterWord && (from == 2 || !isWordChar(s[from - 3]))) {
        const char c = text::fold(s[from - 2]);
        afterWord = !(c == '\xE0' || c == '\xE8' || c == '\xE2' || c == '\xF1' || c == '\xEA' ||
                      c == '\xF3' || c == '\xEE');  // а и в с к у о
    }
    std::size_t next = to;
    while (next < s.size() && s[next] == ' ') ++next;
    const bool beforeBreak = next == s.size() || s[next] != ')';
    if (!afterWord || !beforeBreak) return {};
    if (n == 1 && s[from] == kZhe) return "[[Z]]";
    if (n == 1 && s[from] == '\xE1') return "[[b]]";
    if (n == 2 && s[from] == '\xEB' && s[from + 1] == kSoftSign) return "[[l;]]";
    return {};
}

std::string withoutMarks(std::string_view part, const std::uint32_t* origin,
                         std::vector<std::uint32_t>& plainOrigin) {
    std::string plain;
    for (std::size_t i = 0; i < part.size(); ++i) {
        if (part[i] == '<') continue;
        plain += part[i];
        plainOrigin.push_back(origin[i]);
    }
    return plain;
}

// One hyphen-free part of a word that holds a "<"; `stress` is its marked vowel or -1.
void appendMarkedPart(EspeakText& out, std::string_view part, const std::uint32_t* origin,
                      int stress, const Phonemizer& phonemize) {
    std::vector<std::uint32_t> plainOrigin;
    std::string plain = withoutMarks(part, origin, plainOrigin);
    if (plain.empty()) return;
    if (stress >= 0) {
        std::string lower = text::foldCase(plain);
        std::string input =
            stressedPhonemeInput(lower, stress, phonemize(text::cp1251ToUtf8(lower)));
        if (!input.empty()) {
            appendAscii(out, input, plainOrigin.front());
            return;
        }
    }
    for (std::size_t i = 0; i < plain.size(); ++i) appendChar(out, plain[i], plainOrigin[i]);
}

// A hyphenated word in which some parts are marked and others not, as one phoneme word:
// the marked parts stressed, the others unstressed («кто<-то», «по-ру<сски»). Apart,
// eSpeak would give every part a stress of its own. Empty when a part cannot be matched.
std::string joinedPhonemeWord(const std::string& s, const std::vector<std::uint32_t>& origin,
                              const std::vector<std::pair<std::size_t, std::size_t>>& parts,
                              const std::vector<int>& stress, const Phonemizer& phonemize) {
    const auto first = std::find_if(stress.begin(), stress.end(), [](int v) { return v >= 0; });
    std::string joined;
    for (std::size_t p = 0; p < parts.size(); ++p) {
        auto [from, to] = parts[p];
        std::vector<std::uint32_t> plainOrigin;
        std::string plain = withoutMarks(std::string_view(s).substr(from, to - from),
                                         origin.data() + from, plainOrigin);
        if (plain.empty()) return {};
        int st = stress[p];
        if (st < 0)
            st = static_cast<std::ptrdiff_t>(p) < first - stress.begin() ? kStressInALaterPart
                                                                         : kStressInAnEarlierPart;
        std::string lower = text::foldCase(plain);
        std::string input =
            stressedPhonemeInput(lower, st, phonemize(text::cp1251ToUtf8(lower)), true);
        if (input.size() < 4) return {};
        joined += (joined.empty() ? "" : "|") + input.substr(2, input.size() - 4);
    }
    return "[[" + joined + "]]";
}

}  // namespace

EspeakText rewriteForEspeak(const conversion::SpeechSegment& run, const Phonemizer& phonemize) {
    EspeakText out;
    const std::string& s = run.text;
    out.utf8.reserve(s.size() * 2);
    out.origin.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        if (!isWordChar(s[i])) {
            appendChar(out, s[i], run.origin[i]);
            ++i;
            continue;
        }
        std::size_t end = i;
        bool marked = false;
        while (end < s.size()) {
            if (isWordChar(s[end])) {
                marked = marked || s[end] == '<';
                ++end;
            } else if (s[end] == '-' && end + 1 < s.size() && isWordChar(s[end + 1])) {
                ++end;
            } else {
                break;
            }
        }
        if (!marked) {
            const std::string sound = oneLetterWordSound(s, i, end);
            if (!sound.empty())
                appendAscii(out, sound, run.origin[i]);
            else
                for (std::size_t j = i; j < end; ++j) appendChar(out, s[j], run.origin[j]);
        } else {
            std::vector<std::pair<std::size_t, std::size_t>> parts;  // [from, to)
            std::vector<int> stress;
            for (std::size_t j = i, from = i; j <= end; ++j) {
                if (j == end || s[j] == '-') {
                    parts.emplace_back(from, j);
                    stress.push_back(markedVowel(std::string_view(s).substr(from, j - from)));
                    from = j + 1;
                }
            }
            const bool someMarked =
                std::any_of(stress.begin(), stress.end(), [](int v) { return v >= 0; });
            const bool someUnmarked =
                std::any_of(stress.begin(), stress.end(), [](int v) { return v < 0; });
            std::string joined;
            if (someMarked && someUnmarked)
                joined = joinedPhonemeWord(s, run.origin, parts, stress, phonemize);
            if (!joined.empty()) {
                appendAscii(out, joined, run.origin[i]);
            } else {
                for (std::size_t p = 0; p < parts.size(); ++p) {
                    auto [from, to] = parts[p];
                    appendMarkedPart(out, std::string_view(s).substr(from, to - from),
                                     run.origin.data() + from, stress[p], phonemize);
                    if (to < end) appendChar(out, '-', run.origin[to]);
                }
            }
        }
        i = end;
    }
    return out;
}

}  // namespace vocarta::speech
