#include "speech/foreign_passages.h"

#include <textcat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include "text/cp1251.h"

namespace vocarta::speech {
namespace {

bool isLatin(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
// Any other letter of the run is Cyrillic (cp1251 holds no other letters).
bool isCyrillic(char c) {
    return text::isLetter(c) && !isLatin(c);
}

bool isRomanNumeral(std::string_view w) {
    for (char c : w)
        if (std::string_view("IVXLCDM").find(c) == std::string_view::npos) return false;
    return !w.empty();
}

// A Latin word: letters, with an apostrophe or a hyphen between letters ("l'amour",
// "rendez-vous").
struct Word {
    std::size_t begin, end;
};
std::vector<Word> latinWords(std::string_view s) {
    std::vector<Word> words;
    for (std::size_t i = 0; i < s.size();) {
        if (!text::isLetter(s[i]) && s[i] != '<') {
            ++i;
            continue;
        }
        std::size_t b = i;
        bool latin = true;
        while (i < s.size()) {
            if (text::isLetter(s[i]) || s[i] == '<') {
                latin = latin && isLatin(s[i]);
                ++i;
            } else if ((s[i] == '\'' || s[i] == '-') && i + 1 < s.size() && isLatin(s[i + 1]) &&
                       latin) {
                ++i;
            } else {
                break;
            }
        }
        if (latin) words.push_back({b, i});
    }
    return words;
}

}  // namespace

std::string russianReadingOfLatin(std::string_view latinWord) {
    std::string w;
    for (char c : latinWord) w += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    static const std::pair<const char*, const char*> kGroups[] = {
        {"tsch", "ч"}, {"sch", "ш"}, {"eau", "о"}, {"sh", "ш"}, {"zh", "ж"}, {"kh", "х"},
        {"ph", "ф"},   {"th", "т"},  {"qu", "кв"}, {"ck", "к"}, {"ou", "у"}, {"oo", "у"},
        {"ee", "и"},   {"ei", "ей"}, {"x", "кс"},  {"w", "в"},  {"j", "ж"},  {"y", "и"},
        {"q", "к"},    {"a", "а"},   {"b", "б"},   {"d", "д"},  {"f", "ф"},  {"g", "г"},
        {"h", "х"},    {"i", "и"},   {"k", "к"},   {"l", "л"},  {"m", "м"},  {"n", "н"},
        {"o", "о"},    {"p", "п"},   {"r", "р"},   {"s", "с"},  {"t", "т"},  {"u", "у"},
        {"v", "в"},    {"z", "з"},
    };
    std::string out;
    for (std::size_t i = 0; i < w.size();) {
        const char c = w[i];
        if (c == 'c') {
            // "ch" at the end as in German (Bach), elsewhere as in French (Michel); "c"
            // before e, i, y is "с", otherwise "к".
            if (i + 1 < w.size() && w[i + 1] == 'h') {
                out += text::cp(i + 2 == w.size() ? "х" : "ш");
                i += 2;
                continue;
            }
            const bool soft = i + 1 < w.size() &&
                              std::string_view("eiy").find(w[i + 1]) != std::string_view::npos;
            out += text::cp(soft ? "с" : "к");
            ++i;
            continue;
        }
        if (c == 'e') {
            out += text::cp(i == 0 ? "э" : "е");
            ++i;
            continue;
        }
        bool matched = false;
        for (const auto& [from, to] : kGroups) {
            std::string_view f(from);
            if (w.compare(i, f.size(), f) == 0) {
                out += text::cp(to);
                i += f.size();
                matched = true;
                break;
            }
        }
        if (!matched) {
            if (c != '<') out += c;  // an apostrophe or a hyphen
            ++i;
        }
    }
    if (!latinWord.empty() && latinWord[0] >= 'A' && latinWord[0] <= 'Z' && !out.empty())
        out[0] = text::upperByte(out[0]);
    return out;
}

std::vector<LanguageRun> splitForeignPassages(const conversion::SpeechSegment& run,
                                              const LanguageGuess& guess) {
    const std::string& s = run.text;
    std::vector<LanguageRun> pieces;
    auto origin = [&](std::size_t i) -> std::uint32_t {
        return i < run.origin.size() ? run.origin[i] : run.offset + static_cast<std::uint32_t>(i);
    };
    auto append = [&](std::size_t from, std::size_t to, const std::string& language) {
        if (from >= to) return;
        if (pieces.empty() || pieces.back().language != language)
            pieces.push_back({{}, {}, language});
        LanguageRun& p = pieces.back();
        for (std::size_t k = from; k < to; ++k) {
            p.text += s[k];
            p.origin.push_back(origin(k));
        }
    };
    std::vector<Word> words = latinWords(s);
    if (words.empty()) {
        pieces.push_back({s, run.origin, ""});
        return pieces;
    }
    // Only blanks and punctuation between two Latin words join them into one passage.
    auto joins = [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to; ++k)
            if (isCyrillic(s[k]) || isDigit(s[k]) || s[k] == '<') return false;
        return true;
    };
    std::size_t done = 0;
    for (std::size_t a = 0; a < words.size();) {
        std::size_t b = a;
        while (b + 1 < words.size() && joins(words[b].end, words[b + 1].begin)) ++b;
        const std::size_t begin = words[a].begin;
        std::size_t end = words[b].end;
        bool numerals = true;
        for (std::size_t k = a; k <= b; ++k)
            numerals = numerals && isRomanNumeral(std::string_view(s).substr(
                                       words[k].begin, words[k].end - words[k].begin));
        // "BBC", "USA": an abbreviation is spelled by eSpeak, not read as a Russian word.
        std::size_t capitals = 0;
        if (a == b)
            for (std::size_t k = words[a].begin; k < words[a].end; ++k)
                capitals += s[k] >= 'A' && s[k] <= 'Z';
        if (numerals || capitals >= 2) {
            // "XIV", "Louis XIV" aside: numerals the normaliser left are eSpeak's to read.
        } else if (b > a) {
            // A passage: its own punctuation right after it goes with it.
            while (end < s.size() &&
                   std::string_view(".,;:!?)\"'\xBB").find(s[end]) != std::string_view::npos)
                ++end;
            std::string language = guess ? guess(s.substr(begin, end - begin)) : std::string();
            append(done, begin, "");
            append(begin, end, language);
            done = end;
        } else {
            // One word, most often a name: in Russian letters, spoken with the run.
            append(done, begin, "");
            std::string reading =
                russianReadingOfLatin(std::string_view(s).substr(begin, end - begin));
            if (pieces.empty() || !pieces.back().language.empty()) pieces.push_back({{}, {}, ""});
            LanguageRun& p = pieces.back();
            for (std::size_t k = 0; k < reading.size(); ++k) {
                p.text += reading[k];
                // Spread the word's offsets over its reading, for the speaking position.
                p.origin.push_back(origin(begin + k * (end - begin) / reading.size()));
            }
            done = end;
        }
        a = b + 1;
    }
    append(done, s.size(), "");
    return pieces;
}

namespace {

// The languages asked about: those whose Latin-script passages Russian books hold most,
// each with its libexttextcat fingerprint file.
constexpr const char* kLanguages[] = {"fr", "de", "la", "it", "en", "es"};
constexpr const char* kFingerprintDir = "/usr/share/libexttextcat/";

}  // namespace

LanguageIdentifier::LanguageIdentifier() {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (const char* l : kLanguages)
        if (!fs::is_regular_file(fs::path(kFingerprintDir) / (std::string(l) + ".lm"), ec)) return;
    // libexttextcat reads its list of languages from a file: a private one, removed again.
    char path[] = "/tmp/vocarta-languages-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return;
    std::string conf;
    for (const char* l : kLanguages) conf += std::string(l) + ".lm " + l + "\n";
    const bool written = write(fd, conf.data(), conf.size()) == static_cast<ssize_t>(conf.size());
    close(fd);
    if (written) m_handle = special_textcat_Init(path, kFingerprintDir);
    unlink(path);
    if (m_handle) {
        textcat_SetProperty(m_handle, TCPROP_MINIMUM_DOCUMENT_SIZE, 1);
        textcat_SetProperty(m_handle, TCPROP_UTF8AWARE, 1);
    }
}

LanguageIdentifier::~LanguageIdentifier() {
    if (m_handle) textcat_Done(m_handle);
}

namespace {

// The commonest short words of each language (as Windows-1251 writes them, accents gone).
// A passage of two or three words has too few letters for n-grams alone: such words decide
// between the languages that the n-grams rank, and the ranking decides a tie.
constexpr std::pair<const char*, const char*> kFunctionWords[] = {
    {"fr",
     "le la les un une des du de et est mais je tu il elle nous vous ils ce cette ces mon ma "
     "mes ton ta son sa qui que pas plus tout tres cher chere ami amie bon bonne dieu oui non "
     "avec pour dans sur au aux en moi toi lui mot enfant foi quelle puis merci cet c'est "
     "n'est j'ai"},
    {"de",
     "der die das und ist ich du er sie wir ihr nicht mein meine dein sein ein eine mit auf "
     "fur von zu lieber liebe herr gott ja nein"},
    {"la", "est et in ad non sum quod qui cum per sed ut nihil homo deus"},
    {"it", "il lo gli di che e una non per con sono mio mia caro cara bella"},
    {"en", "the and of to is in it you he she that this my your not with for be was what"},
    {"es", "el los las que y en un una no es por con mi su senor"},
};

int functionWordCount(const std::string& passage, std::string_view language) {
    std::vector<std::string> words;
    std::string w;
    for (char c : passage + " ") {
        if (isLatin(c) || c == '\'') {
            w += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        } else if (!w.empty()) {
            words.push_back(w);
            w.clear();
        }
    }
    for (const auto& [l, list] : kFunctionWords) {
        if (language != l) continue;
        int n = 0;
        for (const std::string& word : words) {
            std::string_view all(list);
            for (std::size_t at = all.find(word); at != std::string_view::npos;
                 at = all.find(word, at + 1)) {
                const bool starts = at == 0 || all[at - 1] == ' ';
                const bool ends = at + word.size() == all.size() || all[at + word.size()] == ' ';
                if (starts && ends) {
                    ++n;
                    break;
                }
            }
        }
        return n;
    }
    return 0;
}

}  // namespace

std::string LanguageIdentifier::guess(const std::string& passage) const {
    if (!m_handle) return {};
    const char* r = textcat_Classify(m_handle, passage.data(), passage.size());
    // "[fr][la]...": the candidates within reach of the best, the best first.
    std::vector<std::string> ranked;
    for (std::string_view v(r ? r : ""); !v.empty() && v[0] == '[';) {
        std::size_t close = v.find(']');
        if (close == std::string_view::npos) break;
        ranked.emplace_back(v.substr(1, close - 1));
        v.remove_prefix(close + 1);
    }
    std::string best = ranked.empty() ? std::string() : ranked.front();
    int bestCount = 0;
    for (const char* l : kLanguages) {
        const int n = functionWordCount(passage, l);
        const bool rankedBefore = std::find(ranked.begin(), ranked.end(), l) <
                                  std::find(ranked.begin(), ranked.end(), best);
        if (n > bestCount || (n == bestCount && n > 0 && rankedBefore)) {
            best = l;
            bestCount = n;
        }
    }
    return best;
}

}  // namespace vocarta::speech
