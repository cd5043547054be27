/*
 * Puts «ё» back into cp1251 text by looking each word up under its «е» spelling. parse() unpacks
 * the word list into a map whose entries hold a bit mask of the «ё» letters and a rule; load()
 * reads the file and hands its bytes to parse(). restore() walks the text, finds a word's entry,
 * and asks wanted() whether the neighbouring words allow the change. wanted() looks back with
 * previousWord() or ahead with nextAfter(), and meansEverything() settles «всё» against «все».
 * Lookups work only because both sides are folded to lower case and stripped of stress marks in
 * the same way.
 */
#include "normalise/yo_restoration.h"

#include <array>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <unordered_set>
#include <vector>

#include "text/cp1251.h"
#include "text/error.h"

namespace vocarta::normalise {
namespace {

// cp1251 codes, written as escapes: in a UTF-8 source a Cyrillic letter takes two bytes and would
// not fit one char.
constexpr char kYe = '\xE5', kCapitalYe = '\xC5', kYo = '\xB8', kCapitalYo = '\xA8';
// Entry::yo is a 64-bit mask with one bit per letter, so raising this limit needs a wider mask as
// well.
constexpr std::size_t kLongestWord = 64;  // the bits of an entry

// The stress mark counts as part of the word; otherwise «еще<» or «о<зеро» would be cut at the
// mark and never match a key.
bool isWordChar(char c) {
    return c == '<' || text::isLetter(c);
}

// A letter is a capital exactly when folding changes it, so no separate table of capitals is
// needed.
bool isUpper(char c) {
    return text::isLetter(c) && text::fold(c) != c;
}

// The word [from, to) of `s` without stress marks, lower case.
std::string plainWord(std::string_view s, std::size_t from, std::size_t to) {
    std::string w;
    w.reserve(to - from);
    for (std::size_t i = from; i < to; ++i)
        if (s[i] != '<') w += text::fold(s[i]);
    return w;
}

using WordSet = std::unordered_set<std::string>;

// The literals are UTF-8 but the text is cp1251, so they are converted once here and compared byte
// for byte afterwards.
WordSet cpSet(std::initializer_list<const char*> utf8Words) {
    WordSet s;
    for (const char* w : utf8Words) s.insert(text::cp(w));
    return s;
}

// The word must be longer than the ending: «ее» itself does not end with "ее", so whole words are
// left to the word sets.
bool endsWith(const std::string& w, const std::string& end) {
    return w.size() > end.size() && w.compare(w.size() - end.size(), end.size(), end) == 0;
}

bool endsWithAny(const std::string& w, const std::vector<std::string>& ends) {
    for (const std::string& e : ends)
        if (endsWith(w, e)) return true;
    return false;
}

std::vector<std::string> cpList(std::initializer_list<const char*> utf8Ends) {
    std::vector<std::string> v;
    for (const char* e : utf8Ends) v.push_back(text::cp(e));
    return v;
}

// What follows a word: the next word (after blanks, or after a hyphen inside the word),
// or the mark that comes first (0 at the end of the text).
struct Next {
    std::string word;
    char mark = 0;
    bool hyphen = false;     // the word goes on after a hyphen («все-таки»)
    std::string afterComma;  // the word after the mark when the mark is a comma
};

// Moves `pos` past the word; the result is empty when `pos` is not at a word character.
std::string wordAt(std::string_view s, std::size_t& pos) {
    const std::size_t from = pos;
    while (pos < s.size() && isWordChar(s[pos])) ++pos;
    return plainWord(s, from, pos);
}

Next nextAfter(std::string_view s, std::size_t to) {
    Next n;
    std::size_t pos = to;
    // Only a hyphen directly followed by a letter continues the word. In «все - это» the blank
    // comes first, so the dash ends up in `mark` and `word` stays empty.
    if (pos + 1 < s.size() && s[pos] == '-' && text::isLetter(s[pos + 1])) {
        ++pos;
        n.hyphen = true;
        n.word = wordAt(s, pos);
        return n;
    }
    while (pos < s.size() && s[pos] == ' ') ++pos;
    if (pos < s.size() && text::isLetter(s[pos])) {
        n.word = wordAt(s, pos);
        return n;
    }
    n.mark = pos < s.size() ? s[pos] : '\0';
    if (n.mark == ',') {
        ++pos;
        while (pos < s.size() && s[pos] == ' ') ++pos;
        if (pos < s.size() && text::isLetter(s[pos])) n.afterComma = wordAt(s, pos);
    }
    return n;
}

// The word right before [from, ...), blanks between; empty when a mark or the start is.
std::string previousWord(std::string_view s, std::size_t from) {
    std::size_t pos = from;
    while (pos > 0 && s[pos - 1] == ' ') --pos;
    // Without a blank in between there is no previous word: after a bracket, a quote mark or a
    // hyphen the result is empty, and the rules then see no preposition.
    if (pos == from || pos == 0 || !isWordChar(s[pos - 1])) return {};
    const std::size_t to = pos;
    while (pos > 0 && isWordChar(s[pos - 1])) --pos;
    return plainWord(s, pos, to);
}

// «всё» (true) or «все» (false) before `n`.
bool meansEverything(const Next& n) {
    static const WordSet singular = cpSet({
        "это",   "равно",  "еще",   "ещё",   "время", "же",   "то",    "таки", "ли",   "больше",
        "более", "меньше", "менее", "лучше", "хуже",  "он",   "она",   "оно",  "я",    "ты",
        "его",   "ее",     "её",    "ему",   "ей",    "мне",  "тебе",  "себе", "него", "нее",
        "неё",   "нему",   "ней",   "сам",   "сама",  "само", "никак", "одно", "пуще",
    });
    static const WordSet plural = cpSet({
        "мы",      "вы",     "они",    "эти",    "те",   "мои",    "твои",   "свои",
        "наши",    "ваши",   "нас",    "вас",    "их",   "такие",  "два",    "две",
        "три",     "четыре", "пять",   "шесть",  "семь", "восемь", "девять", "десять",
        "сорок",   "сто",    "двести", "триста", "оба",  "обе",    "двое",   "трое",
        "четверо", "пятеро", "вместе", "кто",    "дела", "места",  "вокруг", "кругом",
    });
    // Prepositions and adverbs that say nothing about the number.
    static const WordSet neither = cpSet({
        "на",   "за",   "в",     "во",    "с",     "со",     "о",     "об",      "по",
        "из",   "от",   "до",    "у",     "к",     "для",    "про",   "при",     "без",
        "под",  "над",  "через", "между", "тогда", "всегда", "когда", "никогда", "иногда",
        "пока", "туда", "сюда",  "сразу", "опять", "снова",  "здесь", "там",     "тут",
    });
    // Neuter nouns in «-ие» before the plural adjectives in «-ие».
    static const std::vector<std::string> nounEnds = cpList({"ание", "яние", "ение"});
    static const std::vector<std::string> pluralEnds = cpList({
        "ые",   "ие",   "ых",   "их",   "ыми",  "ими",  "ами",   "ями",   "ах", "ях",
        "ане",  "яне",  "ья",   "ли",   "лись", "ют",   "ут",    "ят",    "ат", "ются",
        "утся", "ятся", "атся", "имся", "емся", "ёмся", "дцать", "десят", "ы",  "и",
    });
    static const std::vector<std::string> singularEnds = cpList({
        "о", "ось", "ет",  "ёт",   "ит", "ется", "ится", "ешь", "ишь", "ю",  "у",
        "л", "ла",  "лся", "лась", "ть", "ться", "ое",   "ее",  "ше",  "ся",
    });
    static const std::string fem = text::cp("а");

    if (n.hyphen) return true;  // «всё-таки», «всё-то»
    // No word follows: a clause end, a dash or the end of the text gives «всё», except «все, кто».
    if (n.word.empty()) return !(n.mark == ',' && n.afterComma == text::cp("кто"));
    const std::string& w = n.word;
    // From here the order matters: whole words come before endings, since the endings would
    // misjudge some of them. «они» and «оно» are settled by the sets, not by "и" and "о".
    if (singular.count(w)) return true;
    if (plural.count(w)) return false;
    if (neither.count(w)) return true;
    // Must precede pluralEnds: «внимание» ends with "ие" too and would be taken for a plural
    // adjective.
    if (endsWithAny(w, nounEnds)) return true;
    if (endsWithAny(w, pluralEnds)) return false;
    // Must precede the check for "а": «была» matches "ла" here and gives «всё», while «окна» falls
    // through to «все».
    if (endsWithAny(w, singularEnds)) return true;
    if (endsWith(w, fem)) return false;  // «все окна», after «-ла» was taken as a verb
    return true;
}

bool isAnyOf(const std::string& w, const WordSet& set) {
    return !w.empty() && set.count(w) > 0;
}

// A line without a rule name means Always. An unknown name clears `known`, which parse() reports
// as damage instead of guessing a rule.
YoWords::Rule ruleNamed(std::string_view name, bool& known) {
    known = true;
    if (name.empty()) return YoWords::Rule::Always;
    if (name == "all") return YoWords::Rule::All;
    if (name == "prepositional") return YoWords::Rule::Prepositional;
    if (name == "noun-after") return YoWords::Rule::NounAfter;
    if (name == "plural") return YoWords::Rule::Plural;
    if (name == "usual") return YoWords::Rule::Usual;
    known = false;
    return YoWords::Rule::Always;
}

}  // namespace

YoWords YoWords::load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Error("Не удалось открыть список слов с «ё»: " + path);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) throw Error("Не удалось прочитать список слов с «ё»: " + path);
    return parse(bytes.str(), path);
}

YoWords YoWords::parse(std::string_view bytes, const std::string& name) {
    YoWords words;
    // Only a capacity estimate from the size of the list, to save rehashing; a wrong guess costs
    // memory or time, not correctness.
    words.m_words.reserve(bytes.size() / 4);
    std::string previous, word;
    std::size_t lineNo = 0;
    // Captures by reference, so the message names the line being read when it is called. Blank and
    // comment lines are counted too, which keeps the number equal to the one an editor shows.
    auto damaged = [&] {
        return Error("Список слов с «ё» повреждён (" + name + ", строка " + std::to_string(lineNo) +
                     ").");
    };
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::size_t end = bytes.find('\n', pos);
        if (end == std::string_view::npos) end = bytes.size();
        std::string_view line = bytes.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line[0] == '#') continue;

        // Each line is a count of leading characters shared with the word before, then the
        // remaining letters, then optionally a blank and a rule. After «берёт», the line "4за"
        // keeps «берё» and gives «берёза».
        std::size_t shared = 0, i = 0;
        while (i < line.size() && line[i] >= '0' && line[i] <= '9')
            shared = shared * 10 + static_cast<std::size_t>(line[i++] - '0');
        const std::size_t blank = line.find(' ', i);
        const std::string_view rest =
            line.substr(i, blank == std::string_view::npos ? std::string_view::npos : blank - i);
        bool known = false;
        const Rule rule = ruleNamed(
            blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1), known);
        // The first word must have a count of 0, as there is nothing to share yet. The check for
        // an empty `rest` also makes word[0] below valid.
        if (i == 0 || shared > previous.size() || rest.empty() || !known) throw damaged();
        word.assign(previous, 0, shared);
        word.append(rest);
        // Set before the length check below: the next line counts its shared letters from this
        // word even when the word itself is skipped.
        previous = word;

        if (word.size() > kLongestWord) continue;
        Entry e;
        e.rule = rule;
        e.capitalOnly = isUpper(word[0]);
        std::string key(word.size(), ' ');
        // For «ещё» the key becomes «еще» and bit 2 is set, so `yo` is 4.
        for (std::size_t k = 0; k < word.size(); ++k) {
            char c = text::fold(word[k]);
            if (c == kYo) {
                e.yo |= std::uint64_t{1} << k;
                c = kYe;
            }
            key[k] = c;
        }
        if (!e.yo) throw damaged();
        auto [at, added] = words.m_words.emplace(std::move(key), e);
        // On a repeated key the first entry stays, unless it was for capitals only and the new one
        // is not: the general entry covers both spellings, whereas the name's would leave the
        // lower-case word unrestored.
        if (!added && at->second.capitalOnly && !e.capitalOnly) at->second = e;
    }
    return words;
}

bool YoWords::wanted(const Entry& e, std::string_view s, std::size_t from, std::size_t to) const {
    static const WordSet prepositional = cpSet({"о", "об", "обо", "в", "во", "на", "при"});
    static const WordSet prepositions =
        cpSet({"в",  "во", "на", "с", "со", "под", "над", "без", "о",  "об", "обо",
               "за", "из", "у",  "к", "по", "про", "при", "для", "от", "до", "через"});
    static const WordSet genitive =
        cpSet({"у", "от", "до", "из", "для", "без", "с", "со", "около", "кроме", "возле", "после",
               "против", "мимо", "среди", "вокруг"});
    switch (e.rule) {
        case Rule::Always:
        case Rule::Usual:
            return true;
        case Rule::All: {
            const Next next = nextAfter(s, to);
            // «как все.», «как и все,»: like everyone.
            if (next.word.empty() && !next.hyphen) {
                // Checked only when no word follows; «как все люди» is left to the next word. For
                // «как и все.» the scan steps back over «и» and looks at the word before it.
                static const std::string as = text::cp("как"), and_ = text::cp("и");
                const std::string before = previousWord(s, from);
                if (before == as) return false;
                if (before == and_) {
                    std::size_t at = from;
                    while (at > 0 && s[at - 1] == ' ') --at;
                    while (at > 0 && isWordChar(s[at - 1])) --at;
                    if (previousWord(s, at) == as) return false;
                }
            }
            return meansEverything(next);
        }
        case Rule::Prepositional:
            // An empty previous word is in no set, so at the start of a clause this rule keeps
            // «е», while the two rules below give «ё».
            return isAnyOf(previousWord(s, from), prepositional);
        case Rule::NounAfter:
            return !isAnyOf(previousWord(s, from), prepositions);
        case Rule::Plural:
            return !isAnyOf(previousWord(s, from), genitive);
    }
    return false;
}

std::string YoWords::restore(std::string_view s, std::int64_t* restored) const {
    // Changes go into a copy while `s` stays as it was, so a decision never depends on an earlier
    // replacement. One byte replaces one byte, which keeps every offset valid.
    std::string out(s);
    std::size_t i = 0;
    std::array<std::size_t, kLongestWord> at{};  // where each letter of the word stands
    while (i < s.size()) {
        if (!text::isLetter(s[i])) {
            ++i;
            continue;
        }
        const std::size_t from = i;
        bool hasYe = false, hasYo = false;
        std::size_t letters = 0;
        std::string key;
        for (; i < s.size() && isWordChar(s[i]); ++i) {
            const char c = s[i];
            if (c == '<') continue;
            hasYe = hasYe || c == kYe || c == kCapitalYe;
            hasYo = hasYo || c == kYo || c == kCapitalYo;
            // Letters past the limit are still counted but not stored; the count then rejects the
            // word before `at` is used.
            if (letters < kLongestWord) at[letters] = i;
            ++letters;
            key += text::fold(c);
        }
        const std::size_t to = i;
        if (!hasYe || hasYo || letters > kLongestWord || m_words.empty()) continue;
        const auto found = m_words.find(key);
        if (found == m_words.end()) continue;
        const Entry& e = found->second;
        if (e.capitalOnly && !isUpper(s[from])) continue;
        // A stress mark on another vowel: the book's dictionary knows better.
        bool markElsewhere = false;
        for (std::size_t k = 0; k < letters; ++k) {
            // The mark stands after its vowel. «еще<» marks letter 2, which is the «ё», and
            // passes; «е<ще» marks letter 0 and is left alone.
            const bool marked = at[k] + 1 < to && s[at[k] + 1] == '<';
            if (marked && !(e.yo >> k & 1)) markElsewhere = true;
        }
        if (markElsewhere || !wanted(e, s, from, to)) continue;
        // The matching key guarantees an «е» at each set bit. Case is kept letter by letter, so
        // «ЕЩЕ» becomes «ЕЩЁ».
        for (std::size_t k = 0; k < letters; ++k)
            if (e.yo >> k & 1) out[at[k]] = s[at[k]] == kCapitalYe ? kCapitalYo : kYo;
        if (restored) ++*restored;
    }
    return out;
}

}  // namespace vocarta::normalise
