#include "normalise/normaliser.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "normalise/numerals.h"
#include "normalise/rules.h"
#include "text/cp1251.h"

namespace vocarta::normalise {

const char* kindName(Kind k) {
    static constexpr const char* kNames[kKindCount] = {
        "roman-chapter", "roman-name",   "roman-line", "century",  "year",    "date",
        "ending",        "preposition",  "agreement",  "money",    "percent", "number-sign",
        "time",          "abbreviation", "decimal",    "fraction", "unit"};
    return kNames[static_cast<int>(k)];
}

namespace {

constexpr char kEnDash = '\x96', kEmDash = '\x97', kNumberSign = '\xB9', kSection = '\xA7',
               kNoBreakSpace = '\xA0';

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
// A letter that folding changes is a capital; digits and signs are never capitals here.
bool isUpper(char c) {
    return text::isLetter(c) && text::fold(c) != c;
}
bool isDash(char c) {
    return c == '-' || c == kEnDash || c == kEmDash;
}

// A piece of the source given by byte offsets; it holds no text of its own apart from the key.
// Inside the struct, Kind means the token's kind, not the rule kind that is counted.
struct Token {
    enum Kind { Space, Word, Number, Punct, Tag };
    Token(Kind k, std::size_t b, std::size_t e) : kind(k), begin(b), end(e) {}
    Kind kind;
    std::size_t begin, end;
    bool newline = false;  // Space: holds a line break
    bool latin = false;    // Word: ASCII letters only
    std::string key;       // Word: lookupKey
};

// Tags as the speech tag interpreter reads them: a backslash, ASCII letters, "=" and a
// value up to the closing backslash (or white space). A lone backslash is a tag too.
std::size_t tagLength(std::string_view s, std::size_t pos) {
    std::size_t i = pos + 1;
    std::size_t nameStart = i;
    while (i < s.size() && isAsciiLetter(s[i])) ++i;
    // At least 1 comes back, so tokenise moves on even at a lone backslash.
    if (i == nameStart) return 1;
    if (i < s.size() && s[i] == '=') {
        ++i;
        // White space ends an unclosed value and stays outside the tag, so the words after it are
        // still read as text.
        while (i < s.size() && s[i] != '\\' && s[i] != ' ' && s[i] != '\t' && s[i] != '\r' &&
               s[i] != '\n')
            ++i;
    }
    // The closing backslash belongs to the tag with or without a value: "\abc=5\" has length 7,
    // "\abc\" has length 5.
    if (i < s.size() && s[i] == '\\') ++i;
    return i - pos;
}

std::vector<Token> tokenise(std::string_view s) {
    std::vector<Token> t;
    std::size_t i = 0;
    while (i < s.size()) {
        char c = s[i];
        std::size_t b = i;
        if (c == '\\') {
            i += tagLength(s, i);
            t.emplace_back(Token::Tag, b, i);
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            bool nl = false;
            while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n')) {
                nl = nl || s[i] == '\r' || s[i] == '\n';
                ++i;
            }
            Token tok(Token::Space, b, i);
            tok.newline = nl;
            t.push_back(tok);
        } else if (isDigit(c)) {
            while (i < s.size() && isDigit(s[i])) ++i;
            // "10 000", "1 000 000": groups of three digits after one blank (or a no-break
            // space) belong to the number before them.
            if (i - b <= 3)
                while (i + 4 <= s.size() && (s[i] == ' ' || s[i] == kNoBreakSpace) &&
                       isDigit(s[i + 1]) && isDigit(s[i + 2]) && isDigit(s[i + 3]) &&
                       (i + 4 == s.size() || !isDigit(s[i + 4])))
                    i += 4;
            t.emplace_back(Token::Number, b, i);
        } else if (text::isLetter(c)) {
            bool latin = true;
            while (i < s.size() && (text::isLetter(s[i]) || s[i] == '<')) {
                latin = latin && (isAsciiLetter(s[i]) || s[i] == '<');
                ++i;
            }
            Token tok(Token::Word, b, i);
            tok.latin = latin;
            tok.key = lookupKey(s.substr(b, i - b));
            t.push_back(std::move(tok));
        } else {
            t.emplace_back(Token::Punct, b, ++i);
        }
    }
    return t;
}

// A smaller rank is preferred. pickReading sorts by it, and withEnding takes half a point off for
// each step.
int caseRank(Case c) {  // the likeliest case when nothing tells
    switch (c) {
        case Case::Nom:
            return 0;
        case Case::Gen:
            return 1;
        case Case::Pre:
            return 2;
        case Case::Acc:
            return 3;
        case Case::Dat:
            return 4;
        case Case::Ins:
            return 5;
    }
    return 6;
}

// In these cases the counted noun stands in the same case as the number ("пяти рублям"); with a
// nominative or accusative number it does not ("пять рублей").
bool oblique(Case c) {
    return c != Case::Nom && c != Case::Acc;
}

bool contains(const std::vector<Case>& v, Case c) {
    return std::find(v.begin(), v.end(), c) != v.end();
}

std::string capitalised(std::string s) {
    if (!s.empty()) s[0] = text::upperByte(s[0]);
    return s;
}

// How a number is read: cardinal or ordinal, its case and gender.
struct Reading {
    bool ordinal = false;
    Case c = Case::Nom;
    Form f = Form::Masc;
    bool animate = false;
};

// `animate` matters to ordinals alone; the cardinal is formed without it.
std::string spell(std::int64_t n, const Reading& r) {
    return r.ordinal ? ordinal(n, r.c, r.f, r.animate) : cardinal(n, r.c, r.f);
}

// What a number (with what follows it) turns into.
struct Decision {
    // `end` and `tail` go together: with a tail, the tokens up to `end` are replaced by the number
    // and the tail; without one, a written noun stays outside the decision and is copied later.
    Kind kind;
    Reading reading;
    std::size_t end = 0;  // first token after what the decision covers
    std::string tail;     // spoken after the number (an expanded abbreviation)
};

class Normaliser {
  public:
    Normaliser(std::string_view s, NormaliseCounts* counts)
        : m_s(s), m_t(tokenise(s)), m_counts(counts) {}

    std::string run() {
        std::string out;
        out.reserve(m_s.size() + m_s.size() / 16);
        std::size_t i = 0;
        while (i < m_t.size()) {
            // 0 can mean "no rule applied" because a rule that did apply returns at least i + 1.
            std::size_t next = apply(i, out);
            if (next == 0) {
                out.append(text(i));
                ++i;
            } else {
                i = next;
            }
        }
        return out;
    }

  private:
    // ----- tokens -----
    std::string_view text(std::size_t i) const {
        return m_s.substr(m_t[i].begin, m_t[i].end - m_t[i].begin);
    }
    bool isPunct(std::size_t i, char c) const {
        // This and the other tests by index accept npos or an index past the end and answer false,
        // so results of nextSolid and prevSolid can be passed on unchecked.
        return i < m_t.size() && m_t[i].kind == Token::Punct && m_s[m_t[i].begin] == c;
    }
    bool isDashAt(std::size_t i) const {
        return i < m_t.size() && m_t[i].kind == Token::Punct && isDash(m_s[m_t[i].begin]);
    }
    bool isWord(std::size_t i) const { return i < m_t.size() && m_t[i].kind == Token::Word; }
    bool isCyrillicWord(std::size_t i) const { return isWord(i) && !m_t[i].latin; }
    bool wordIs(std::size_t i, std::string_view utf8) const {
        // Both sides go through lookupKey; comparing the raw text with the key would not be
        // equivalent.
        return isWord(i) && m_t[i].key == lookupKey(text::cp(utf8));
    }
    bool capitalisedWord(std::size_t i) const {
        return isCyrillicWord(i) && isUpper(m_s[m_t[i].begin]);
    }
    // The next token that is not a blank (a line break counts as a blank); npos at a tag
    // or the end.
    std::size_t nextSolid(std::size_t i) const {
        // The search includes token i itself, while prevSolid begins one before i. To look past a
        // token, pass i + 1 here but i there.
        std::size_t j = i;
        while (j < m_t.size() && m_t[j].kind == Token::Space) ++j;
        if (j >= m_t.size() || m_t[j].kind == Token::Tag) return npos;
        return j;
    }
    std::size_t prevSolid(std::size_t i) const {
        if (i == 0) return npos;
        std::size_t j = i - 1;
        while (j > 0 && m_t[j].kind == Token::Space) --j;
        // The loop can stop at token 0 while it is still a blank, hence the test for a blank as
        // well as for a tag.
        if (m_t[j].kind == Token::Space || m_t[j].kind == Token::Tag) return npos;
        return j;
    }
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    std::optional<std::int64_t> numberAt(std::size_t i) const {
        if (i >= m_t.size() || m_t[i].kind != Token::Number) return std::nullopt;
        std::string_view d = text(i);
        if (d.size() > 1 && d[0] == '0') return std::nullopt;
        std::int64_t n = 0;
        int digits = 0;
        for (char c : d)
            if (isDigit(c)) {
                n = n * 10 + (c - '0');
                ++digits;
            }
        if (digits > 12) return std::nullopt;
        return n;
    }
    int romanAt(std::size_t i) const {
        if (!isWord(i) || !m_t[i].latin) return 0;
        return parseRoman(text(i));
    }

    // A number glued to other digits or letters ("3,14", "1.5", "5кг", "A4") is left alone.
    bool gluedNumber(std::size_t i) const {
        auto attached = [&](std::size_t j) {
            return j < m_t.size() && m_t[j].kind != Token::Space;
        };
        if (i > 0 && (m_t[i - 1].kind == Token::Word || m_t[i - 1].kind == Token::Number))
            return true;
        // Catches the second half: the "5" of "1.5" and the "30" of "10:30", when run() comes to
        // them separately.
        if (i >= 2 && (isPunct(i - 1, '.') || isPunct(i - 1, ',') || isPunct(i - 1, ':')) &&
            m_t[i - 2].kind == Token::Number)
            return true;
        if (attached(i + 1) && m_t[i + 1].kind == Token::Word) return true;
        // A digit must follow the point or comma at once, so "5, 6" and a number at the end of a
        // sentence are not glued.
        if ((isPunct(i + 1, '.') || isPunct(i + 1, ',')) && i + 2 < m_t.size() &&
            m_t[i + 2].kind == Token::Number)
            return true;
        return false;
    }

    // The cases the preposition before token i governs; through "2–3" to the first number.
    std::vector<Case> prepositionBefore(std::size_t i, int depth = 0) const {
        std::size_t p = prevSolid(i);
        // Each step back over a number or a number sign raises `depth`; the limit ends the walk in
        // long chains such as "1–2–3–4–5".
        if (p == npos || depth > 3) return {};
        if (isWord(p)) return prepositionCases(m_t[p].key);
        if (isDashAt(p)) {
            std::size_t q = prevSolid(p);
            // In "до 2–3" the token before 3 is the dash and before that the 2, so the search goes
            // on from the 2 and finds "до" for both numbers.
            if (q != npos && (m_t[q].kind == Token::Number || romanAt(q)))
                return prepositionBefore(q, depth + 1);
        }
        if (isPunct(p, kNumberSign)) return prepositionBefore(p, depth + 1);
        return {};
    }

    // The case of a noun form among its readings: the preposition's likeliest case that
    // the form can be, the singular unless `plural`.
    static std::optional<std::pair<Case, bool>> pickReading(
        const std::vector<Case>& prep, std::vector<std::pair<Case, bool>> readings, bool plural) {
        // Readings of the wanted number come first, the likelier case before the others. The
        // preposition's cases are then tried in their own order, so its first case beats the rank
        // of the reading.
        std::stable_sort(readings.begin(), readings.end(), [&](const auto& a, const auto& b) {
            if ((a.second == plural) != (b.second == plural)) return a.second == plural;
            return caseRank(a.first) < caseRank(b.first);
        });
        for (Case c : prep)
            for (const auto& r : readings)
                if (r.first == c && r.second == plural) return r;
        // No case fits the preposition, or there is none: take the likeliest reading of the wanted
        // number. Without one of that number the result is nullopt.
        for (const auto& r : readings)
            if (r.second == plural) return r;
        return std::nullopt;
    }

    // A sentence ends after the abbreviation ending before token j: keep its full stop.
    bool sentenceEndsBefore(std::size_t j) const {
        // j is the token after the abbreviation's dot. In "1990 г. Он" the capital keeps the stop;
        // in "1990 г. он" it goes, as it does before a digit or a comma. A line break, a tag and
        // the end of the text also count as the end of a sentence.
        for (; j < m_t.size(); ++j) {
            const Token& t = m_t[j];
            if (t.kind == Token::Space) {
                if (t.newline) return true;
                continue;
            }
            if (t.kind == Token::Tag) return true;
            if (t.kind == Token::Word) return isUpper(m_s[t.begin]);
            return t.kind == Token::Punct && (m_s[t.begin] == kEmDash || m_s[t.begin] == kEnDash);
        }
        return true;
    }

    void count(Kind k) {
        if (m_counts) m_counts->add(k);
    }

    // ----- rules -----
    // Returns the first token after what was written to `out`, or 0 when no rule applies.
    std::size_t apply(std::size_t i, std::string& out) {
        const Token& t = m_t[i];
        if (t.kind == Token::Number) return applyNumber(i, out);
        if (t.kind == Token::Word) {
            if (romanAt(i)) return applyRoman(i, out);
            if (!t.latin) return applyWord(i, out);
        }
        if (t.kind == Token::Punct && (m_s[t.begin] == kNumberSign || m_s[t.begin] == kSection))
            return applyNumberSign(i, out);
        if (t.kind == Token::Punct && m_s[t.begin] == '$') return applyDollarSign(i, out);
        return 0;
    }

    // A noun after the number at `after` (abbreviated or not): which, and where it ends.
    struct Following {
        // `at` is set whenever a solid token follows, even if it is no known noun; plainNumber
        // uses it to look for a month.
        std::size_t at = npos;
        std::size_t end = 0;  // after the abbreviation's dot
        const NounAbbreviation* abbreviation = nullptr;
        NounForm form;  // a written noun (not an abbreviation)
    };
    Following following(std::size_t after, std::int64_t n, bool plain) const {
        Following f;
        std::size_t k = nextSolid(after);
        if (k == npos) return f;
        f.at = k;
        const Token& t = m_t[k];
        if (t.kind == Token::Punct) {
            // "10 %", "30°", "5 $": a sign after the number ("№" comes before one).
            std::string key(1, m_s[t.begin]);
            for (const auto& a : nounAbbreviations())
                if (!a.dot && a.key == key && (a.kind != 0 || a.unit) && plain) {
                    f.abbreviation = &a;
                    f.end = k + 1;
                }
            return f;
        }
        if (t.kind != Token::Word || t.latin) return f;
        const bool lower = !isUpper(m_s[t.begin]);
        const bool attached = k == after;  // "5км" is glued; the number rule skips it
        if (std::size_t dot = dotAfter(k); dot != npos) {
            for (const auto& a : nounAbbreviations()) {
                if (!a.dot || a.key != t.key || a.title || a.beforeNumber) continue;
                if (a.lowerOnly && !lower) continue;
                if (a.noun->year && !a.plural && n < 100) continue;  // "5 г." is grams
                f.abbreviation = &a;
                f.end = dot + 1;
                return f;
            }
        } else if (!attached && plain) {
            // Units are written without their dot too: "5 км", "100 г".
            for (const auto& a : nounAbbreviations()) {
                if (!a.dotOptional || a.key != t.key || (a.lowerOnly && !lower)) continue;
                if (isWord(k + 1) || isPunct(k + 1, '-')) break;
                f.abbreviation = &a;
                f.end = k + 1;
                return f;
            }
        }
        f.form = findNoun(t.key);
        return f;
    }

    // The reading of the number at i when a year or century noun follows; nullopt else.
    std::optional<Decision> ordinalNoun(std::size_t i, std::size_t after, std::int64_t n,
                                        bool roman, bool range) const {
        Following f = following(after, n, true);
        const Noun* noun = f.abbreviation ? f.abbreviation->noun : f.form.noun;
        if (!noun || !(noun->year || noun->century)) return std::nullopt;
        range = range || endsSpan(i);
        if (noun->century && n > 30) return std::nullopt;
        std::vector<Case> prep = prepositionBefore(i);
        Decision d;
        d.kind = noun->year ? Kind::Year : Kind::Century;
        d.reading = {true, Case::Nom, noun->gender, false};
        if (f.abbreviation) {
            bool plural = f.abbreviation->plural;
            // Without a preposition "г." and "в." after a word are of that word: "12 марта
            // 1881 г.", "указ 1762 г.", "храм XII в." (genitive); on their own, nominative.
            d.reading.c = !prep.empty()            ? prep.front()
                          : wordBeforeSpanStart(i) ? Case::Gen
                                                   : Case::Nom;
            d.end = f.end;
            d.tail = noun->forms[plural ? 1 : 0][static_cast<int>(d.reading.c)];
            if (sentenceEndsBefore(f.end)) d.tail += '.';
            return d;
        }
        const std::string& key = m_t[f.at].key;
        if (noun->year && !roman && n < 100 && key != noun->forms[0][static_cast<int>(Case::Pre)])
            return std::nullopt;  // "2 года" is two years
        bool hasPlural = false;
        for (const auto& r : f.form.readings) hasPlural = hasPlural || r.second;
        // "3 века" is three centuries; a roman numeral before it is a century.
        if (!roman && !range && hasPlural && noun->century) return std::nullopt;
        auto r = pickReading(prep, f.form.readings, range && hasPlural);
        if (!r) r = pickReading(prep, f.form.readings, true);
        if (!r || (r->second && !range)) return std::nullopt;
        d.reading.c = r->first;
        d.end = after;
        return d;
    }

    // A number with an ending ("2-го", "23-х"): the form of it that ends so and fits.
    std::optional<Decision> withEnding(std::size_t i, std::size_t suffixAt, std::int64_t n) const {
        const std::string& suffix = m_t[suffixAt].key;
        std::vector<Case> prep = prepositionBefore(i);
        Following f = following(suffixAt + 1, n, false);
        const Noun* noun = f.form.noun;
        bool ordinalNounAfter = noun && noun->ordinalBefore;
        // Russian writes the endings of ordinals after digits ("1-го", "3-я", "21-й",
        // "5-е"); those of cardinals are "-х", "-ти", "-ми", "-мя", "-ю".
        static const std::vector<std::string> ordinalEndings = [] {
            std::vector<std::string> v;
            for (const char* e : {"го", "ого", "его", "му", "ому", "ему", "й",  "ой", "ый",
                                  "ий", "я",   "ая",  "яя", "ья",  "е",   "ое", "ее", "ье",
                                  "ые", "ие",  "ьи",  "ую", "юю",  "ом",  "ем", "ым", "им"})
                v.push_back(text::cp(e));
            return v;
        }();
        const bool ordinalOnly =
            std::find(ordinalEndings.begin(), ordinalEndings.end(), suffix) != ordinalEndings.end();
        double best = -1;
        Reading bestReading;
        auto consider = [&](const Reading& r) {
            if (ordinalOnly && !r.ordinal) return;
            std::string w = spell(n, r);
            std::size_t sp = w.rfind(' ');
            std::string last = lookupKey(sp == std::string::npos ? w : w.substr(sp + 1));
            if (last.size() <= suffix.size() ||
                last.compare(last.size() - suffix.size(), suffix.size(), suffix) != 0)
                return;
            double score = 3.0 - caseRank(r.c) * 0.5;
            if (r.c == Case::Acc) score = 0;
            score += r.f == Form::Masc ? 0.3 : r.f == Form::Fem ? 0.2 : r.f == Form::Neut ? 0.1 : 0;
            if (!prep.empty()) {
                if (r.c == prep.front())
                    score += 10;
                else if (contains(prep, r.c))
                    score += 8;
            }
            if (r.ordinal == ordinalNounAfter) score += 4;
            if (noun) {
                for (const auto& [c, plural] : f.form.readings) {
                    bool agrees;
                    if (r.ordinal)
                        agrees = c == r.c && (plural ? r.f == Form::Plur : r.f == noun->gender);
                    else
                        agrees = oblique(r.c) ? c == r.c && plural : c == Case::Gen;
                    if (agrees) {
                        score += 6;
                        break;
                    }
                }
            }
            if (score > best) {
                best = score;
                bestReading = r;
            }
        };
        for (int c = 0; c < kCaseCount; ++c) {
            for (Form fm : {Form::Masc, Form::Fem, Form::Neut, Form::Plur})
                consider({true, static_cast<Case>(c), fm, false});
            for (Form fm : {Form::Masc, Form::Fem, Form::Neut})
                consider({false, static_cast<Case>(c), fm, false});
        }
        if (best < 0) return std::nullopt;
        Decision d;
        d.kind = Kind::Ending;
        d.reading = bestReading;
        d.end = suffixAt + 1;
        return d;
    }

    // Everything a plain number (no ending) may be read as, from what stands around it.
    std::optional<Decision> plainNumber(std::size_t i, std::int64_t n, bool range) const {
        if (auto d = ordinalNoun(i, i + 1, n, false, range)) return d;
        std::vector<Case> prep = prepositionBefore(i);
        Following f = following(i + 1, n, true);
        if (f.at != npos && isWord(f.at) && isMonthGenitive(m_t[f.at].key) && n >= 1 && n <= 31) {
            Decision d;
            d.kind = Kind::Date;
            Case c = Case::Gen;
            if (!prep.empty())
                c = prep.front() == Case::Pre && contains(prep, Case::Acc) ? Case::Acc
                                                                           : prep.front();
            d.reading = {true, c, Form::Neut, false};
            d.end = i + 1;
            return d;
        }
        if (f.abbreviation) {
            const Noun* noun = f.abbreviation->noun;
            Case c = prep.size() == 1 ? prep.front() : Case::Nom;
            if (prep.size() > 1 && prep.front() == Case::Gen && isWithRange(i)) c = Case::Gen;
            NounAgreement a = nounAfter(n, c);
            Decision d;
            d.kind = f.abbreviation->kind == 1   ? Kind::Money
                     : f.abbreviation->kind == 2 ? Kind::Percent
                     : f.abbreviation->unit      ? Kind::Unit
                                                 : Kind::Abbreviation;
            d.reading = {false, c, noun->gender, false};
            d.end = f.end;
            d.tail = noun->forms[a.plural ? 1 : 0][static_cast<int>(a.nounCase)];
            const bool dotWritten = f.abbreviation->dot && f.end > f.at + 1;
            if (dotWritten && sentenceEndsBefore(f.end)) d.tail += '.';
            return d;
        }
        const Noun* noun = f.form.noun;
        Form gender = noun ? noun->gender : Form::Masc;
        std::optional<Case> c;
        if (prep.size() == 1 && oblique(prep.front())) c = prep.front();
        if (!c && prep.size() > 1 && prep.front() == Case::Gen && isWithRange(i)) c = Case::Gen;
        if (!c && noun && f.form.readings.size() == 1 && f.form.readings[0].second &&
            oblique(f.form.readings[0].first) && f.form.readings[0].first != Case::Gen)
            c = f.form.readings[0].first;
        // "чиновник 52 лет": after a number ending in 1 to 4 a nominative would want "год"
        // or "года"; a genitive plural puts the number itself in the genitive.
        if (!c && noun && prep.empty() && f.form.readings.size() == 1 &&
            f.form.readings[0] == std::make_pair(Case::Gen, true) && n % 10 >= 1 && n % 10 <= 4 &&
            !(n % 100 >= 11 && n % 100 <= 14))
            c = Case::Gen;
        if (c) {
            Decision d;
            d.kind = Kind::Preposition;
            d.reading = {false, *c, gender, false};
            d.end = i + 1;
            return d;
        }
        if (noun && needsGender(n, gender)) {
            Case nc = Case::Nom;
            for (const auto& [rc, plural] : f.form.readings)
                if (!plural && rc == Case::Acc && noun->forms[0][3] != noun->forms[0][0])
                    nc = Case::Acc;
            Decision d;
            d.kind = Kind::Agreement;
            d.reading = {false, nc, gender, false};
            d.end = i + 1;
            return d;
        }
        return std::nullopt;
    }

    // A word or a number stands before the number at i, or before the span it ends.
    bool wordBeforeSpanStart(std::size_t i) const {
        std::size_t p = prevSolid(i);
        if (p != npos && endsSpan(i)) p = prevSolid(prevSolid(p));
        return p != npos && (isCyrillicWord(p) || m_t[p].kind == Token::Number);
    }

    // The number or numeral at i is the second of a span ("1914–1918", "XVI–XVII").
    bool endsSpan(std::size_t i) const {
        std::size_t c = prevSolid(i);
        if (c == npos || !(isDashAt(c) || wordIs(c, "по") || wordIs(c, "до") || wordIs(c, "и") ||
                           wordIs(c, "или")))
            return false;
        std::size_t a = prevSolid(c);
        return a != npos && (numberAt(a) || romanAt(a));
    }

    // "с 5 до 7", "с 1941 по 1945": the first number of such a span is a genitive.
    bool isWithRange(std::size_t i) const {
        std::size_t k = nextSolid(i + 1);
        return k != npos && (wordIs(k, "до") || wordIs(k, "по")) && numberAt(nextSolid(k + 1));
    }

    // A feminine or neuter noun after 1 or 2 (not 11, 12): "одна", "две", "одно".
    static bool needsGender(std::int64_t n, Form g) {
        // 21 and 22 change with a feminine noun, 11 and 12 do not, nor do 111 and 112.
        if (g == Form::Fem) return (n % 10 == 1 && n % 100 != 11) || (n % 10 == 2 && n % 100 != 12);
        if (g == Form::Neut) return n % 10 == 1 && n % 100 != 11;
        return false;
    }

    // The reading of the number or roman numeral at j as the second of a span ("2—3-х",
    // "1941–1945 гг.", "с 1941 по 1945 год", "XIX–XX вв."): nullopt when there is none.
    std::optional<Decision> spanEnd(std::size_t j) const {
        if (int r = romanAt(j)) return ordinalNoun(j, j + 1, r, true, true);
        auto m = numberAt(j);
        if (!m || gluedNumberAfterSpan(j)) return std::nullopt;
        // An ending is at most three small letters straight after the dash; a longer or
        // capitalised word there is not taken for one.
        if (isDashAt(j + 1) && isCyrillicWord(j + 2) && m_t[j + 2].key.size() <= 3 &&
            !isUpper(m_s[m_t[j + 2].begin]))
            return withEnding(j, j + 2, *m);
        auto d = ordinalNoun(j, j + 1, *m, false, true);
        return d;
    }
    bool gluedNumberAfterSpan(std::size_t j) const {
        return j + 1 < m_t.size() && m_t[j + 1].kind == Token::Word;
    }

    std::size_t emitNumber(std::size_t i, std::int64_t n, const Decision& d, std::string& out) {
        // With a tail, all that stood up to d.end is dropped for the number, a blank and the tail.
        // Without one, the dash and the letters of an ending are left out, so "2-го" does not
        // become "второго-го".
        out += spell(n, d.reading);
        if (!d.tail.empty()) {
            out += ' ';
            out += d.tail;
        } else {
            // Keep what stood between the number and the end of the decision (a blank).
            for (std::size_t k = i + 1; k < d.end; ++k)
                if (m_t[k].kind != Token::Number && !(k == i + 1 && isDashAt(k)) &&
                    !(k == i + 2 && isWord(k) && isDashAt(i + 1)))
                    out.append(text(k));
        }
        count(d.kind);
        return d.end;
    }

    // "10:30": hours, a colon and two digits of minutes, nothing glued on either side.
    // The text side writes "10 :30"; the blank before the colon is allowed. Returns the
    // index of the minutes, or npos.
    std::size_t timeMinutes(std::size_t i, std::int64_t h) const {
        if (h > 23) return npos;
        std::size_t c = i + 1;
        // Exactly one blank character is allowed before the colon; two blanks or a line break make
        // it no time.
        if (c < m_t.size() && m_t[c].kind == Token::Space && !m_t[c].newline && text(c).size() == 1)
            ++c;
        std::size_t m = c + 1;
        if (!isPunct(c, ':') || m >= m_t.size()) return npos;
        if (m_t[m].kind != Token::Number || text(m).size() != 2) return npos;
        // A second colon, as in "10:30:15", a decimal part or a word glued to the minutes rules a
        // time out.
        if (isPunct(m + 1, ':')) return npos;
        if ((isPunct(m + 1, '.') || isPunct(m + 1, ',')) && m + 2 < m_t.size() &&
            m_t[m + 2].kind == Token::Number)
            return npos;
        if (m + 1 < m_t.size() && m_t[m + 1].kind == Token::Word) return npos;
        return m;
    }

    // Digits, letters or "5." / "5," right before the number at i.
    bool gluedOnTheLeft(std::size_t i) const {
        if (i > 0 && (m_t[i - 1].kind == Token::Word || m_t[i - 1].kind == Token::Number))
            return true;
        return i >= 2 &&
               (isPunct(i - 1, '.') || isPunct(i - 1, ',') || isPunct(i - 1, ':') ||
                isPunct(i - 1, '/')) &&
               m_t[i - 2].kind == Token::Number;
    }

    // Nothing glued after the number at j: no letters, no further ",5" or ".5" or "/2".
    bool freeOnTheRight(std::size_t j) const {
        if (j + 1 < m_t.size() && m_t[j + 1].kind == Token::Word) return false;
        if ((isPunct(j + 1, '.') || isPunct(j + 1, ',') || isPunct(j + 1, '/') ||
             isPunct(j + 1, ':')) &&
            j + 2 < m_t.size() && m_t[j + 2].kind == Token::Number)
            return false;
        return true;
    }

    // "3,5" (the text side writes "3 ,5"): the index of the fraction's digits, or npos.
    std::size_t decimalFraction(std::size_t i) const {
        if (gluedOnTheLeft(i) || text(i).find(' ') != std::string_view::npos) return npos;
        std::size_t c = i + 1;
        if (c < m_t.size() && m_t[c].kind == Token::Space && !m_t[c].newline && text(c) == " ") ++c;
        std::size_t f = c + 1;
        if (!isPunct(c, ',') || f >= m_t.size() || m_t[f].kind != Token::Number) return npos;
        if (text(f).size() > 3 || text(f).find(' ') != std::string_view::npos) return npos;
        return freeOnTheRight(f) ? f : npos;
    }

    // "1/2": the index of the denominator, or npos.
    std::size_t fractionDenominator(std::size_t i) const {
        if (gluedOnTheLeft(i) || !isPunct(i + 1, '/')) return npos;
        std::size_t d = i + 2;
        auto num = numberAt(i), den = numberAt(d);
        if (!num || !den || *den < 2 || *den > 100 || *num >= *den || *num == 0) return npos;
        return freeOnTheRight(d) ? d : npos;
    }

    // The case a number stands in when a preposition before it settles it alone.
    Case caseFromPreposition(std::size_t i) const {
        std::vector<Case> prep = prepositionBefore(i);
        return prep.size() == 1 ? prep.front() : Case::Nom;
    }

    // "целая", "десятых": the word after the whole part or the numerator of a fraction,
    // for the number `count` standing in case c. `ordinalBase` is the denominator (0: the
    // word "целый").
    static std::string fractionWord(std::int64_t count, std::int64_t ordinalBase, Case c) {
        static const std::string wholeOne[kCaseCount] = {text::cp("целая"), text::cp("целой"),
                                                         text::cp("целой"), text::cp("целую"),
                                                         text::cp("целой"), text::cp("целой")};
        static const std::string wholeMany[kCaseCount] = {text::cp("целых"),  text::cp("целых"),
                                                          text::cp("целым"),  text::cp("целых"),
                                                          text::cp("целыми"), text::cp("целых")};
        const bool one = count % 10 == 1 && count % 100 != 11;
        const int ci = static_cast<int>(c);
        if (ordinalBase == 0) return one ? wholeOne[ci] : wholeMany[ci];
        if (one) return ordinal(ordinalBase, c, Form::Fem);
        if (c == Case::Nom || c == Case::Acc) return ordinal(ordinalBase, Case::Gen, Form::Plur);
        return ordinal(ordinalBase, c, Form::Plur);
    }

    // "3,5" -> "три целых пять десятых".
    std::string decimalWords(std::int64_t whole, std::string_view digits, Case c) const {
        std::int64_t frac = 0;
        for (char ch : digits) frac = frac * 10 + (ch - '0');
        std::int64_t base = digits.size() == 1 ? 10 : digits.size() == 2 ? 100 : 1000;
        std::string out = cardinal(whole, c, Form::Fem);
        out += ' ';
        out += fractionWord(whole, 0, c);
        out += ' ';
        out += cardinal(frac, c, Form::Fem);
        out += ' ';
        out += fractionWord(frac, base, c);
        return out;
    }

    // "1/2" -> "половина", "3/4" -> "три четверти", "2/5" -> "две пятых".
    static std::string fractionWords(std::int64_t num, std::int64_t den, Case c) {
        if (c == Case::Nom || c == Case::Acc) {
            const bool acc = c == Case::Acc;
            if (num == 1 && den == 2) return text::cp(acc ? "половину" : "половина");
            if (num == 1 && den == 3) return text::cp("треть");
            if (num == 2 && den == 3) return text::cp("две трети");
            if (num == 1 && den == 4) return text::cp("четверть");
            if (num == 3 && den == 4) return text::cp("три четверти");
        }
        return cardinal(num, c, Form::Fem) + ' ' + fractionWord(num, den, c);
    }

    std::size_t applyFraction(std::size_t i, std::string& out) {
        // "2 1/2": a whole number, one blank, a fraction.
        if (i + 4 < m_t.size() && m_t[i + 1].kind == Token::Space && text(i + 1) == " " &&
            m_t[i + 2].kind == Token::Number && !gluedOnTheLeft(i) &&
            text(i).find(' ') == std::string_view::npos) {
            std::size_t den = fractionDenominator(i + 2);
            if (den != npos) {
                Case c = caseFromPreposition(i);
                std::int64_t whole = *numberAt(i), num = *numberAt(i + 2), d = *numberAt(den);
                out += cardinal(whole, c);
                if (num == 1 && d == 2) {
                    out += text::cp(" с половиной");
                } else {
                    out += text::cp(" и ");
                    out += fractionWords(num, d, c);
                }
                count(Kind::Fraction);
                return den + 1;
            }
        }
        std::size_t den = fractionDenominator(i);
        if (den == npos) return 0;
        out += fractionWords(*numberAt(i), *numberAt(den), caseFromPreposition(i));
        count(Kind::Fraction);
        return den + 1;
    }

    std::size_t applyNumber(std::size_t i, std::string& out) {
        auto n = numberAt(i);
        if (!n) return 0;
        if (std::size_t f = decimalFraction(i); f != npos) {
            out += decimalWords(*n, text(f), caseFromPreposition(i));
            count(Kind::Decimal);
            return f + 1;
        }
        if (std::size_t next = applyFraction(i, out)) return next;
        if (gluedNumber(i)) return 0;
        // Time "10:30".
        if (std::size_t mi = timeMinutes(i, *n); mi != npos) {
            std::string_view mm = text(mi);
            int m = (mm[0] - '0') * 10 + (mm[1] - '0');
            if (m <= 59) {
                std::vector<Case> prep = prepositionBefore(i);
                Case c = prep.size() == 1 ? prep.front() : Case::Nom;
                out += cardinal(*n, c);
                out += ' ';
                if (m == 0) {
                    out += text::cp("ноль ноль");
                } else {
                    if (m < 10) out += text::cp("ноль ");
                    out += cardinal(m, c);
                }
                count(Kind::Time);
                return mi + 1;
            }
        }
        // Ending "2-го".
        if (isDashAt(i + 1) && m_s[m_t[i + 1].begin] == '-' && isCyrillicWord(i + 2) &&
            m_t[i + 2].key.size() <= 3 && !isUpper(m_s[m_t[i + 2].begin]) &&
            !(i + 3 < m_t.size() && m_t[i + 3].kind == Token::Word)) {
            if (auto d = withEnding(i, i + 2, *n)) return emitNumber(i, *n, *d, out);
            return 0;
        }
        // The first number of a span takes the second one's reading.
        if (auto span = spanAfter(i)) {
            auto [connectorEnd, second] = *span;
            Decision d = second;
            std::size_t c = nextSolid(i + 1);
            if (isWord(c)) {
                std::vector<Case> prep = prepositionBefore(i);
                if (!prep.empty()) d.reading.c = prep.front();
            }
            if (d.reading.ordinal && d.reading.f == Form::Plur) d.reading.f = Form::Masc;
            out += spell(*n, d.reading);
            writeConnector(i + 1, connectorEnd, out);
            count(d.kind);
            return connectorEnd;
        }
        if (auto d = plainNumber(i, *n, false)) return emitNumber(i, *n, *d, out);
        // eSpeak reads "10 000" digit group by digit group and "1000000" wrongly: say such
        // numbers in words here.
        if (text(i).find(' ') != std::string_view::npos ||
            text(i).find(kNoBreakSpace) != std::string_view::npos || *n > 99999) {
            out += cardinal(*n, caseFromPreposition(i));
            count(Kind::Agreement);
            return i + 1;
        }
        return 0;
    }

    // After the number or numeral at i: a dash, "по" or "до", then the span's second part.
    std::optional<std::pair<std::size_t, Decision>> spanAfter(std::size_t i) const {
        std::size_t c = nextSolid(i + 1);
        if (c == npos) return std::nullopt;
        const bool joined = wordIs(c, "и") || wordIs(c, "или");
        if (!isDashAt(c) && !wordIs(c, "по") && !wordIs(c, "до") && !joined) return std::nullopt;
        std::size_t j = nextSolid(c + 1);
        if (j == npos) return std::nullopt;
        if (romanAt(i) && !romanAt(j)) return std::nullopt;
        if (!romanAt(i) && !numberAt(j)) return std::nullopt;
        auto d = spanEnd(j);
        if (!d) return std::nullopt;
        // "между 1413 и 1428 годами", "в XV или XVI веке": two years or centuries.
        if (joined && d->kind != Kind::Year && d->kind != Kind::Century) return std::nullopt;
        return std::make_pair(j, *d);
    }

    // The connector of a span between spoken numbers: a dash becomes a spoken pause.
    void writeConnector(std::size_t from, std::size_t to, std::string& out) const {
        for (std::size_t k = from; k < to; ++k) {
            if (isDashAt(k)) {
                // One blank on each side of the dash, whether or not the source had any: blanks
                // before it are already in `out`, those after it are skipped.
                if (out.empty() || out.back() != ' ') out += ' ';
                out += kEmDash;
                out += ' ';
                while (k + 1 < to && m_t[k + 1].kind == Token::Space) ++k;
            } else {
                out.append(text(k));
            }
        }
    }

    std::size_t applyRoman(std::size_t i, std::string& out) {
        int n = romanAt(i);
        std::size_t p = prevSolid(i), q = nextSolid(i + 1);
        // Inside Latin text a capital I (or any numeral) is left as written.
        if ((p != npos && isWord(p) && m_t[p].latin && !romanAt(p)) ||
            (q != npos && isWord(q) && m_t[q].latin && !romanAt(q)))
            return 0;
        if (auto span = spanAfter(i)) {
            auto [connectorEnd, second] = *span;
            Reading r = second.reading;
            r.f = r.f == Form::Plur ? Form::Masc : r.f;
            // "с XV по XVII век": the first of a span joined by a word takes the case of
            // the preposition before it.
            if (std::size_t c = nextSolid(i + 1); isWord(c)) {
                std::vector<Case> prep = prepositionBefore(i);
                if (!prep.empty()) r.c = prep.front();
            }
            out += ordinal(n, r.c, r.f);
            writeConnector(i + 1, connectorEnd, out);
            count(second.kind);
            return connectorEnd;
        }
        if (auto d = ordinalNoun(i, i + 1, n, true, false)) return emitNumber(i, n, *d, out);
        // "Владимира IV степени", "Анна II степени": the order's degree, not the name's
        // numeral.
        if (q != npos && isCyrillicWord(q) && !isUpper(m_s[m_t[q].begin])) {
            NounForm nf = findNoun(m_t[q].key);
            if (nf.noun && nf.noun->degree) {
                auto r = pickReading(prepositionBefore(i), nf.readings, false);
                out += ordinal(n, r ? r->first : Case::Nom, nf.noun->gender);
                count(Kind::RomanName);
                return i + 1;
            }
        }
        if (isWord(p) && !m_t[p].latin) {
            NounForm nf = findNoun(m_t[p].key);
            if (nf.noun && nf.noun->chapter) {
                auto r = pickReading(prepositionBefore(p), nf.readings, false);
                Case c = r ? r->first : Case::Nom;
                out += ordinal(n, c, nf.noun->gender);
                count(Kind::RomanChapter);
                return i + 1;
            }
            if (auto name = nameBefore(p)) {
                out += capitalised(ordinal(n, name->nameCase, name->gender, true));
                count(Kind::RomanName);
                return i + 1;
            }
        }
        if (aloneOnLine(i)) {
            out += cardinal(n, Case::Nom);
            count(Kind::RomanLine);
            return i + 1;
        }
        return 0;
    }

    std::optional<NameForm> nameBefore(std::size_t p) const {
        if (!isCyrillicWord(p)) return std::nullopt;
        std::string_view w = text(p);
        if (w.size() < 3) return std::nullopt;
        for (std::size_t k = 1; k < w.size(); ++k)
            if (isUpper(w[k])) return std::nullopt;  // "ГЛАВА", "США"
        NameForm name = findName(m_t[p].key);
        // The stress dictionary respells the names it knows in lower case ("при
        // никола<е II"): a known name counts in any case, a guessed one only capitalised.
        if (name.known) return name;
        if (!capitalisedWord(p)) return std::nullopt;
        if (findNoun(m_t[p].key).noun || !prepositionCases(m_t[p].key).empty()) return std::nullopt;
        const std::string& k = m_t[p].key;
        char last = k.back();
        static const std::string fem = text::cp("ая"), masc = text::cp("бвгджзклмнпрстфхцчшщй");
        if (fem.find(last) != std::string::npos) return NameForm{false, Case::Nom, Form::Fem};
        if (masc.find(last) != std::string::npos) return NameForm{false, Case::Nom, Form::Masc};
        return std::nullopt;
    }

    // Only blanks (no line break) before it on its line, and at most a full stop after.
    bool aloneOnLine(std::size_t i) const {
        // The walk goes from i - 1 down to 0. A tag ends the line here just as a line break does,
        // in both directions.
        for (std::size_t k = i; k-- > 0;) {
            const Token& t = m_t[k];
            if (t.kind == Token::Tag || (t.kind == Token::Space && t.newline)) break;
            if (t.kind != Token::Space) return false;
        }
        bool stop = false;
        for (std::size_t k = i + 1; k < m_t.size(); ++k) {
            const Token& t = m_t[k];
            if (t.kind == Token::Tag || (t.kind == Token::Space && t.newline)) break;
            if (t.kind == Token::Space) continue;
            if (!stop && isPunct(k, '.')) {
                stop = true;
                continue;
            }
            return false;
        }
        return true;
    }

    // "$5", "в $100": the sign before the number is said after it.
    std::size_t applyDollarSign(std::size_t i, std::string& out) {
        std::size_t k = nextSolid(i + 1);
        if (k == npos || k > i + 2 || !numberAt(k) || !freeOnTheRight(k)) return 0;
        if (i > 0 && m_t[i - 1].kind != Token::Space && m_t[i - 1].kind != Token::Punct) return 0;
        std::int64_t n = *numberAt(k);
        Case c = caseFromPreposition(i);
        const Noun* noun = nounByName("доллар");
        NounAgreement a = nounAfter(n, c);
        out += cardinal(n, c, noun->gender);
        out += ' ';
        out += noun->forms[a.plural ? 1 : 0][static_cast<int>(a.nounCase)];
        count(Kind::Unit);
        return k + 1;
    }

    std::size_t applyNumberSign(std::size_t i, std::string& out) {
        const char sign = m_s[m_t[i].begin];
        bool plural = isPunct(i + 1, sign);
        std::size_t after = plural ? i + 2 : i + 1;
        std::size_t k = nextSolid(after);
        if (k == npos || !numberAt(k)) return 0;
        std::vector<Case> prep = prepositionBefore(i);
        const Noun* noun = nounByName(sign == kSection ? "параграф" : "номер");
        Case c = prep.empty() ? Case::Nom : prep.front();
        std::string word = noun->forms[plural ? 1 : 0][static_cast<int>(c)];
        out += sentenceStart(i) ? capitalised(word) : word;
        count(sign == kSection ? Kind::Unit : Kind::NumberSign);
        return k + spelledNumberAfter(k, out);
    }

    // The full stop of an abbreviation ending at word k, blanks allowed before it.
    std::size_t dotAfter(std::size_t k) const {
        std::size_t j = k + 1;
        while (j < m_t.size() && m_t[j].kind == Token::Space && !m_t[j].newline) ++j;
        return isPunct(j, '.') ? j : npos;
    }

    // "см. стр.": the abbreviation before token i is `utf8` with its full stop.
    bool dottedWordBefore(std::size_t i, std::string_view utf8) const {
        std::size_t p = prevSolid(i);
        if (p == npos || !isPunct(p, '.')) return false;
        std::size_t q = prevSolid(p);
        return q != npos && wordIs(q, utf8);
    }

    // A name after a title: capitalised, or (the stress dictionary writes its words in
    // lower case) a word with a surname's ending.
    bool nameLike(std::size_t k) const {
        // The word may also be a further title, so that two titles in a row before a name are both
        // expanded.
        if (capitalisedWord(k)) return true;
        return isCyrillicWord(k) && (looksLikeSurname(m_t[k].key) || isTitleWord(m_t[k].key));
    }

    // Writes " " and the number at k in words (nominative) unless another rule reads it;
    // returns how many tokens it took (0 or 1).
    std::size_t spelledNumberAfter(std::size_t k, std::string& out) {
        auto n = numberAt(k);
        // Time, spans and endings have rules of their own. Only the blank is written then, and 0
        // leaves the number to them.
        if (!n || gluedNumber(k) || isDashAt(k + 1) || isPunct(k + 1, ':')) {
            out += ' ';
            return 0;
        }
        out += ' ';
        out += cardinal(*n, Case::Nom);
        return 1;
    }

    bool sentenceStart(std::size_t i) const {
        // The start of the text counts, and so does a tag before the token, since prevSolid gives
        // npos for both.
        std::size_t p = prevSolid(i);
        return p == npos || isPunct(p, '.') || isPunct(p, '!') || isPunct(p, '?');
    }

    // Fixed abbreviations and abbreviated nouns not after a number.
    std::size_t applyWord(std::size_t i, std::string& out) {
        if (i > 0 && (isDashAt(i - 1) || isPunct(i - 1, '.')) && i > 1 && isWord(i - 2))
            return 0;  // inside a longer word or abbreviation
        bool upper = isUpper(m_s[m_t[i].begin]);
        if (std::size_t end = applyBeforeName(i, out)) return end;
        for (const auto& a : phraseAbbreviations()) {
            std::size_t end = matchPhrase(i, a.tokens);
            if (!end) continue;
            std::size_t p = prevSolid(i);
            if (a.notAfterNumber && p != npos && m_t[p].kind == Token::Number) continue;
            std::string spoken = a.spoken;
            if (a.agrees) spoken = agreeingAdjective(spoken, i, end);
            out += upper ? capitalised(spoken) : spoken;
            if (a.endsSentence && sentenceEndsBefore(end)) out += '.';
            count(Kind::Abbreviation);
            return end;
        }
        const std::size_t dot = dotAfter(i);
        if (dot == npos) return 0;
        const std::size_t end = dot + 1;
        const std::string& key = m_t[i].key;
        for (const auto& a : nounAbbreviations()) {
            if (!a.dot || a.key != key || a.needsNumber) continue;
            if (a.lowerOnly && upper) continue;
            std::size_t next = nextSolid(end);
            if (a.beforeNumber && (next == npos || !numberAt(next))) continue;
            std::vector<Case> prep = prepositionBefore(i);
            std::size_t p = prevSolid(i);
            if (p != npos && m_t[p].kind == Token::Number) continue;
            const Noun* noun = a.noun;
            Case c = prep.empty() ? Case::Nom : prep.front();
            bool plural = a.plural;
            if (a.title) {
                if (!nameLike(next)) continue;
                if (noun->animate && isCity(m_t[next].key)) noun = nounByName("город");
                if (noun->animate) {
                    Case s = surnameCase(m_t[next].key, noun->gender);
                    if (s != Case::Nom) c = s;
                }
            } else if (dottedWordBefore(i, "см")) {
                c = Case::Acc;
            } else if (wordIs(p, "тысяч") || dottedWordBefore(i, "тыс")) {
                c = Case::Gen;
                plural = true;
            }
            std::string word = noun->forms[plural ? 1 : 0][static_cast<int>(c)];
            out += upper ? capitalised(word) : word;
            count(Kind::Abbreviation);
            // "стр. 5": the number that goes with it is said in words like the rest.
            std::size_t k = nextSolid(end);
            if (!a.title && k != npos && !m_t[k - 1].newline && numberAt(k) && !gluedNumber(k) &&
                !isDashAt(k + 1))
                return k + spelledNumberAfter(k, out);
            if (!a.title && sentenceEndsBefore(end)) out += '.';
            return end;
        }
        return 0;
    }

    // "т. н. «Русский вестник»": the adjective ending of the last word of `spoken` for the
    // word after the abbreviation (its case from a preposition before, else from its own
    // ending).
    std::string agreeingAdjective(const std::string& spoken, std::size_t i, std::size_t end) const {
        std::size_t k = nextSolid(end);
        while (k != npos && m_t[k].kind == Token::Punct && k < end + 4) k = nextSolid(k + 1);
        if (k == npos || !isCyrillicWord(k)) return spoken;
        const std::string& w = m_t[k].key;
        auto ends = [&](const char* e) {
            std::string ce = text::cp(e);
            return w.size() > ce.size() + 1 && w.compare(w.size() - ce.size(), ce.size(), ce) == 0;
        };
        const char* ending = nullptr;
        static constexpr std::pair<const char*, const char*> kByEnding[] = {
            // adjectives and participles first, then nouns
            {"ого", "ого"}, {"его", "ого"}, {"ому", "ому"}, {"ему", "ому"}, {"ыми", "ыми"},
            {"ими", "ыми"}, {"ых", "ых"},   {"их", "ых"},   {"ым", "ым"},   {"им", "ым"},
            {"ая", "ая"},   {"яя", "ая"},   {"ую", "ую"},   {"юю", "ую"},   {"ое", "ое"},
            {"ее", "ое"},   {"ые", "ые"},   {"ие", "ые"},   {"ый", "ый"},   {"ий", "ый"},
            {"ой", "ой"},   {"ей", "ой"},   {"ом", "ом"},   {"ами", "ыми"}, {"ями", "ыми"},
            {"ах", "ых"},   {"ях", "ых"},   {"ам", "ым"},   {"ям", "ым"},   {"ов", "ых"},
            {"а", "ая"},    {"я", "ая"},    {"у", "ую"},    {"ю", "ую"},    {"ы", "ые"},
            {"и", "ые"},    {"о", "ое"},    {"е", "ое"}};
        std::vector<Case> prep = prepositionBefore(i);
        if (prep.size() == 1 || (!prep.empty() && prep.front() == Case::Pre && ends("е")))
            switch (prep.front()) {
                case Case::Gen:
                    ending = ends("а") || ends("ы") || ends("и") ? "ой" : "ого";
                    if (ends("ов") || ends("ей")) ending = "ых";
                    break;
                case Case::Dat:
                    ending = ends("е") ? "ой" : ends("ам") || ends("ям") ? "ым" : "ому";
                    break;
                case Case::Pre:
                    ending = ends("ах") || ends("ях") ? "ых" : "ом";
                    if (ends("ой") || ends("ей") || ends("ой")) ending = "ой";
                    break;
                case Case::Ins:
                    ending = ends("ой") || ends("ей")     ? "ой"
                             : ends("ами") || ends("ями") ? "ыми"
                                                          : "ым";
                    break;
                default:
                    break;
            }
        if (!ending)
            for (const auto& [e, adj] : kByEnding)
                if (ends(e)) {
                    ending = adj;
                    break;
                }
        if (!ending) return spoken;  // a consonant: the masculine nominative as written
        std::string stem = spoken.substr(0, spoken.size() - 2);
        return stem + text::cp(ending);
    }

    // "им. Пушкина" (имени), "св. Петра" (святого): before a name, even one the stress
    // dictionary respelled in lower case.
    std::size_t applyBeforeName(std::size_t i, std::string& out) {
        const bool named = wordIs(i, "им"), saint = wordIs(i, "св");
        if (!named && !saint) return 0;
        const std::size_t dot = dotAfter(i);
        if (dot == npos) return 0;
        const std::size_t k = nextSolid(dot + 1);
        if (k == npos || !isCyrillicWord(k)) return 0;
        const std::string& key = m_t[k].key;
        const NameForm name = findName(key);
        const bool capital = capitalisedWord(k);
        if (!capital && !name.known && !looksLikeSurname(key)) return 0;
        auto ends = [&](const char* e) {
            std::string ce = text::cp(e);
            return key.size() > ce.size() + 1 &&
                   key.compare(key.size() - ce.size(), ce.size(), ce) == 0;
        };
        const bool upper = isUpper(m_s[m_t[i].begin]);
        std::string word;
        if (named) {
            // "имени" only before a genitive: "Я сказал им. Потом" is the pronoun.
            const bool genitive = (name.known && name.nameCase == Case::Gen) ||
                                  surnameCase(key, Form::Masc) == Case::Gen || ends("ого") ||
                                  ends("его");
            if (!genitive) return 0;
            word = text::cp("имени");
        } else {
            Case c = Case::Nom;
            Form g = Form::Masc;
            if (name.known) {
                c = name.nameCase;
                g = name.gender;
            } else if (ends("а") || ends("я")) {
                c = Case::Gen;
            } else if (ends("ы") || ends("и")) {
                c = Case::Gen;
                g = Form::Fem;
            } else if (ends("у") || ends("ю")) {
                c = Case::Dat;
            } else if (ends("ом") || ends("ем")) {
                c = Case::Ins;
            } else if (ends("е")) {
                c = Case::Pre;
            }
            static constexpr const char* kHoly[2][kCaseCount] = {
                {"святой", "святого", "святому", "святого", "святым", "святом"},
                {"святая", "святой", "святой", "святую", "святой", "святой"}};
            word = text::cp(kHoly[g == Form::Fem ? 1 : 0][static_cast<int>(c)]);
        }
        out += upper ? capitalised(word) : word;
        count(Kind::Abbreviation);
        return dot + 1;
    }

    // The first token after `pattern` matched at i, or 0.
    std::size_t matchPhrase(std::size_t i, const std::vector<std::string>& pattern) const {
        std::size_t k = i;
        for (const std::string& p : pattern) {
            // A blank in the pattern stands for any number of blanks, none included, so "т.д." and
            // "т. д." match the same entry.
            if (p == " ") {
                while (k < m_t.size() && m_t[k].kind == Token::Space && !m_t[k].newline) ++k;
                continue;
            }
            if (k >= m_t.size()) return 0;
            if (p == ".") {
                // The text side writes "т . д ."; blanks before a full stop are allowed.
                while (k < m_t.size() && m_t[k].kind == Token::Space && !m_t[k].newline) ++k;
                if (!isPunct(k, '.')) return 0;
            } else if (p == "-") {
                if (!isPunct(k, '-')) return 0;
            } else if (!isWord(k) || m_t[k].key != p || m_t[k].latin) {
                return 0;
            }
            ++k;
        }
        // A word pattern must not run on into more letters ("г-нам").
        if (isWord(k) || (k < m_t.size() && m_t[k].kind == Token::Number)) return 0;
        // A pattern that ends in a word must not be the first part of a hyphenated one.
        if (pattern.back() != "." && isPunct(k, '-')) return 0;
        return k;
    }

    // A view, not a copy: the text must outlive the object, and the tokens' offsets refer to it.
    std::string_view m_s;
    std::vector<Token> m_t;
    NormaliseCounts* m_counts;
};

}  // namespace

// `counts` may be null; otherwise the rules applied are added to what it already holds.
std::string normaliseSpeech(std::string_view cp1251, NormaliseCounts* counts) {
    // Most texts hold no digit, no Latin capital and no abbreviation dot: nothing to do.
    bool candidate = false;
    // These characters are what the rules start from. A rule set off by any other character needs
    // it added here, or text without the listed ones would come back untouched.
    for (char c : cp1251)
        if (isDigit(c) || c == '.' || c == '-' || c == kNumberSign || (c >= 'A' && c <= 'Z')) {
            candidate = true;
            break;
        }
    if (!candidate) return std::string(cp1251);
    return Normaliser(cp1251, counts).run();
}

}  // namespace vocarta::normalise
