/*
 * Spells whole numbers as Russian words in a chosen case and grammatical form, both as cardinals
 * and as ordinals, and reads roman numerals back into integers. Literal rows of word forms are
 * split once into a shared lookup table, which is built on first use and only read afterwards. A
 * number is cut into billions, millions, thousands and the part below 1000; each piece is spelled
 * by a helper, and append joins the pieces with single spaces. A cardinal inflects every piece,
 * while an ordinal keeps the leading pieces nominative and inflects the last word. Numbers out of
 * range give an empty string and an invalid numeral gives 0, so callers must check for these.
 */
#include "normalise/numerals.h"

#include <array>
#include <map>
#include <sstream>
#include <string_view>
#include <vector>

#include "text/cp1251.h"

namespace vocarta::normalise {
namespace {

// The six case forms, in the order nom gen dat acc ins pre, as one line of words.
using Paradigm = std::array<std::string, kCaseCount>;

// Splits on whitespace, so a form can't contain a space, and the words must stand in the case
// order. A row with too few words leaves the remaining forms empty, and append would then drop
// them silently.
Paradigm paradigm(std::string_view utf8Forms) {
    std::istringstream in{std::string(text::cp(utf8Forms))};
    Paradigm p;
    for (auto& f : p) in >> f;
    return p;
}

// Cardinal paradigms. 1 and 2 have their own feminine (and for 1 neuter) rows below.
struct CardinalRow {
    int value;
    const char* forms;
};
// The keys are exactly the pieces belowThousand asks for: 1 to 19, the tens and the hundreds, plus
// 0 for cardinal. The lookup throws on a missing key, so no row may be removed.
constexpr CardinalRow kCardinals[] = {
    {0, "ноль нуля нулю ноль нулём нуле"},
    {1, "один одного одному один одним одном"},
    {2, "два двух двум два двумя двух"},
    {3, "три трёх трём три тремя трёх"},
    {4, "четыре четырёх четырём четыре четырьмя четырёх"},
    {5, "пять пяти пяти пять пятью пяти"},
    {6, "шесть шести шести шесть шестью шести"},
    {7, "семь семи семи семь семью семи"},
    {8, "восемь восьми восьми восемь восемью восьми"},
    {9, "девять девяти девяти девять девятью девяти"},
    {10, "десять десяти десяти десять десятью десяти"},
    {11, "одиннадцать одиннадцати одиннадцати одиннадцать одиннадцатью одиннадцати"},
    {12, "двенадцать двенадцати двенадцати двенадцать двенадцатью двенадцати"},
    {13, "тринадцать тринадцати тринадцати тринадцать тринадцатью тринадцати"},
    {14, "четырнадцать четырнадцати четырнадцати четырнадцать четырнадцатью четырнадцати"},
    {15, "пятнадцать пятнадцати пятнадцати пятнадцать пятнадцатью пятнадцати"},
    {16, "шестнадцать шестнадцати шестнадцати шестнадцать шестнадцатью шестнадцати"},
    {17, "семнадцать семнадцати семнадцати семнадцать семнадцатью семнадцати"},
    {18, "восемнадцать восемнадцати восемнадцати восемнадцать восемнадцатью восемнадцати"},
    {19, "девятнадцать девятнадцати девятнадцати девятнадцать девятнадцатью девятнадцати"},
    {20, "двадцать двадцати двадцати двадцать двадцатью двадцати"},
    {30, "тридцать тридцати тридцати тридцать тридцатью тридцати"},
    {40, "сорок сорока сорока сорок сорока сорока"},
    {50, "пятьдесят пятидесяти пятидесяти пятьдесят пятьюдесятью пятидесяти"},
    {60, "шестьдесят шестидесяти шестидесяти шестьдесят шестьюдесятью шестидесяти"},
    {70, "семьдесят семидесяти семидесяти семьдесят семьюдесятью семидесяти"},
    {80, "восемьдесят восьмидесяти восьмидесяти восемьдесят восемьюдесятью восьмидесяти"},
    {90, "девяносто девяноста девяноста девяносто девяноста девяноста"},
    {100, "сто ста ста сто ста ста"},
    {200, "двести двухсот двумстам двести двумястами двухстах"},
    {300, "триста трёхсот трёмстам триста тремястами трёхстах"},
    {400, "четыреста четырёхсот четырёмстам четыреста четырьмястами четырёхстах"},
    {500, "пятьсот пятисот пятистам пятьсот пятьюстами пятистах"},
    {600, "шестьсот шестисот шестистам шестьсот шестьюстами шестистах"},
    {700, "семьсот семисот семистам семьсот семьюстами семистах"},
    {800, "восемьсот восьмисот восьмистам восемьсот восемьюстами восьмистах"},
    {900, "девятьсот девятисот девятистам девятьсот девятьюстами девятистах"},
};
constexpr const char* kOneFem = "одна одной одной одну одной одной";
constexpr const char* kOneNeut = "одно одного одному одно одним одном";
// Differs from the masculine row only in the nominative and accusative.
constexpr const char* kTwoFem = "две двух двум две двумя двух";
// The nouns need separate singular and plural rows because nounAfter picks number and case
// independently: "три тысячи" takes the genitive singular, "пять тысяч" the genitive plural.
constexpr const char* kThousandSg = "тысяча тысячи тысяче тысячу тысячей тысяче";
constexpr const char* kThousandPl = "тысячи тысяч тысячам тысячи тысячами тысячах";
constexpr const char* kMillionSg = "миллион миллиона миллиону миллион миллионом миллионе";
constexpr const char* kMillionPl = "миллионы миллионов миллионам миллионы миллионами миллионах";
constexpr const char* kBillionSg = "миллиард миллиарда миллиарду миллиард миллиардом миллиарде";
constexpr const char* kBillionPl =
    "миллиарды миллиардов миллиардам миллиарды миллиардами миллиардах";

// Ordinal stems and their adjective type: 'h' hard (первый), 's' stressed (второй),
// 'j' soft (третий).
struct OrdinalRow {
    int value;
    const char* stem;
    char type;
};
// The stem stops where the endings of its type begin, so the two must be changed together. The
// keys cover every last piece that ordinal can split off below 1000.
constexpr OrdinalRow kOrdinals[] = {
    {1, "перв", 'h'},         {2, "втор", 's'},         {3, "трет", 'j'},
    {4, "четвёрт", 'h'},      {5, "пят", 'h'},          {6, "шест", 's'},
    {7, "седьм", 's'},        {8, "восьм", 's'},        {9, "девят", 'h'},
    {10, "десят", 'h'},       {11, "одиннадцат", 'h'},  {12, "двенадцат", 'h'},
    {13, "тринадцат", 'h'},   {14, "четырнадцат", 'h'}, {15, "пятнадцат", 'h'},
    {16, "шестнадцат", 'h'},  {17, "семнадцат", 'h'},   {18, "восемнадцат", 'h'},
    {19, "девятнадцат", 'h'}, {20, "двадцат", 'h'},     {30, "тридцат", 'h'},
    {40, "сороков", 's'},     {50, "пятидесят", 'h'},   {60, "шестидесят", 'h'},
    {70, "семидесят", 'h'},   {80, "восьмидесят", 'h'}, {90, "девяност", 'h'},
    {100, "сот", 'h'},        {200, "двухсот", 'h'},    {300, "трёхсот", 'h'},
    {400, "четырёхсот", 'h'}, {500, "пятисот", 'h'},    {600, "шестисот", 'h'},
    {700, "семисот", 'h'},    {800, "восьмисот", 'h'},  {900, "девятисот", 'h'},
};

// Adjective endings per type: rows masc, fem, neut, plural; columns the six cases
// (the accusative here is the inanimate one).
constexpr const char* kHardEndings[] = {"ый ого ому ый ым ом", "ая ой ой ую ой ой",
                                        "ое ого ому ое ым ом", "ые ых ым ые ыми ых"};
// Only the masculine nominative and accusative differ from the hard set: "втор" + "ой" against
// "перв" + "ый".
constexpr const char* kStressedEndings[] = {"ой ого ому ой ым ом", "ая ой ой ую ой ой",
                                            "ое ого ому ое ым ом", "ые ых ым ые ыми ых"};
// The soft sign belongs to the endings, not the stem: "трет" + "ий", but "трет" + "ьего".
constexpr const char* kSoftEndings[] = {"ий ьего ьему ий ьим ьем", "ья ьей ьей ью ьей ьей",
                                        "ье ьего ьему ье ьим ьем", "ьи ьих ьим ьи ьими ьих"};

struct Tables {
    std::map<int, Paradigm> cardinal;
    Paradigm oneFem, oneNeut, twoFem, thousandSg, thousandPl, millionSg, millionPl, billionSg,
        billionPl;
    struct Ordinal {
        std::string stem;
        char type;
    };
    std::map<int, Ordinal> ordinal;
    std::array<std::array<Paradigm, 4>, 3> endings;  // [h s j][form]
};

// The static local is initialised once, on the first call, and lives until the program ends, so
// references into it may be handed out freely.
const Tables& tables() {
    static const Tables t = [] {
        Tables built;
        for (const auto& r : kCardinals) built.cardinal[r.value] = paradigm(r.forms);
        built.oneFem = paradigm(kOneFem);
        built.oneNeut = paradigm(kOneNeut);
        built.twoFem = paradigm(kTwoFem);
        built.thousandSg = paradigm(kThousandSg);
        built.thousandPl = paradigm(kThousandPl);
        built.millionSg = paradigm(kMillionSg);
        built.millionPl = paradigm(kMillionPl);
        built.billionSg = paradigm(kBillionSg);
        built.billionPl = paradigm(kBillionPl);
        for (const auto& r : kOrdinals) built.ordinal[r.value] = {text::cp(r.stem), r.type};
        // This order must match the set numbers in ordinalEnding (h 0, s 1, j 2). Set 0 is also
        // used directly by ordinal for the thousand and million stems.
        const char* const* sets[] = {kHardEndings, kStressedEndings, kSoftEndings};
        for (int s = 0; s < 3; ++s)
            for (int f = 0; f < 4; ++f) built.endings[s][f] = paradigm(sets[s][f]);
        return built;
    }();
    return t;
}

// The enum value is used as an array index, so Case must be numbered in the word order of the
// rows: nom gen dat acc ins pre.
int caseIndex(Case c) {
    return static_cast<int>(c);
}

// Skipping empty words lets callers append a part that may be absent, such as zero thousands,
// without leaving a double or leading space.
void append(std::string& out, const std::string& word) {
    if (word.empty()) return;
    if (!out.empty()) out += ' ';
    out += word;
}

// One word of a number below 1000 that is a table entry (units, teens, tens, hundreds).
const std::string& cardinalWord(int v, Case c, Form f) {
    const Tables& t = tables();
    if (v == 1 && f == Form::Fem) return t.oneFem[caseIndex(c)];
    if (v == 1 && f == Form::Neut) return t.oneNeut[caseIndex(c)];
    if (v == 2 && f == Form::Fem) return t.twoFem[caseIndex(c)];
    return t.cardinal.at(v)[caseIndex(c)];
}

// 1..999 in words, every part in case c.
std::string belowThousand(int n, Case c, Form f) {
    std::string out;
    if (n >= 100) append(out, cardinalWord(n / 100 * 100, c, f));
    int rest = n % 100;
    if (rest >= 20) {
        append(out, cardinalWord(rest / 10 * 10, c, f));
        if (rest % 10) append(out, cardinalWord(rest % 10, c, f));
    } else if (rest > 0) {
        append(out, cardinalWord(rest, c, f));
    }
    return out;
}

// Takes t from 0 to 999. The count is feminine to agree with "тысяча": 21 in the nominative gives
// "двадцать одна тысяча", 2 gives "две тысячи".
std::string thousandsPart(int t, Case c) {
    if (t == 0) return {};
    NounAgreement a = nounAfter(t, c);
    const Tables& tb = tables();
    const std::string& noun = (a.plural ? tb.thousandPl : tb.thousandSg)[caseIndex(a.nounCase)];
    if (t == 1) return noun;  // "тысяча", not "одна тысяча"
    std::string out = belowThousand(t, c, Form::Fem);
    append(out, noun);
    return out;
}

// "два миллиона", "пяти миллиардов": a count of millions or billions (masculine nouns).
std::string bigPart(int count, Case c, const Paradigm& sg, const Paradigm& pl) {
    if (count == 0) return {};
    NounAgreement a = nounAfter(count, c);
    std::string out = belowThousand(count, c, Form::Masc);
    append(out, (a.plural ? pl : sg)[caseIndex(a.nounCase)]);
    return out;
}

// Everything above the thousands: "три миллиарда сорок миллионов".
std::string millionsPart(std::int64_t n, Case c) {
    const Tables& tb = tables();
    std::string out = bigPart(static_cast<int>(n / 1000000000), c, tb.billionSg, tb.billionPl);
    append(out, bigPart(static_cast<int>(n / 1000000 % 1000), c, tb.millionSg, tb.millionPl));
    return out;
}

// The value must be a key of the ordinal table: 1 to 20, a ten or a hundred.
std::string ordinalEnding(int value, Case c, Form f, bool animate) {
    const Tables& t = tables();
    const auto& o = t.ordinal.at(value);
    int set = o.type == 'h' ? 0 : o.type == 's' ? 1 : 2;
    Case use = c;
    // An animate accusative looks like the genitive in the masculine and plural: 2 gives "второго"
    // instead of "второй". Feminine has its own accusative and neuter repeats the nominative, so
    // neither is switched.
    if (c == Case::Acc && animate && (f == Form::Masc || f == Form::Plur)) use = Case::Gen;
    return o.stem + t.endings[set][static_cast<int>(f)][caseIndex(use)];
}

// The genitive of a number joined into one word: the first part of "двухтысячный".
std::string fusedGenitive(int n) {
    std::string g = belowThousand(n, Case::Gen, Form::Masc);
    std::string out;
    for (char ch : g)
        if (ch != ' ') out += ch;
    return out;
}

}  // namespace

// Gives the case and number of a noun counted by n. In the nominative and accusative, 21 keeps the
// case in the singular, 3 asks for the genitive singular, and 5, 11, 12 and 0 for the genitive
// plural. In the other cases the noun keeps case c and is singular only after numbers like 1 and
// 21, so 11 takes the plural.
NounAgreement nounAfter(std::int64_t n, Case c) {
    std::int64_t last2 = n % 100, last = n % 10;
    bool one = last == 1 && last2 != 11;
    if (c == Case::Nom || c == Case::Acc) {
        if (one) return {c, false};
        if (last >= 2 && last <= 4 && !(last2 >= 12 && last2 <= 14)) return {Case::Gen, false};
        return {Case::Gen, true};
    }
    return {c, !one};
}

std::string cardinal(std::int64_t n, Case c, Form f) {
    if (n < 0 || n > kMaxSpokenNumber) return {};
    // Zero needs its own branch because every part helper returns an empty string for it.
    if (n == 0) return tables().cardinal.at(0)[caseIndex(c)];
    // The cardinal rows have no plural form, so a plural request is spelled as masculine.
    if (f == Form::Plur) f = Form::Masc;
    std::string out = millionsPart(n, c);
    append(out, thousandsPart(static_cast<int>(n / 1000 % 1000), c));
    if (n % 1000) append(out, belowThousand(static_cast<int>(n % 1000), c, f));
    return out;
}

// Only the last word takes case c and form f. For 1812 in the prepositional masculine, t is 1, h
// is 8 and rest is 12, giving "тысяча восемьсот двенадцатом".
std::string ordinal(std::int64_t n, Case c, Form f, bool animate) {
    if (n < 1 || n > kMaxSpokenNumber) return {};
    // Round millions must be caught before the thousands branch, since they also divide by 1000
    // and would reach it with t equal to 0.
    if (n % 1000000 == 0) {
        // "миллионный", "двухмиллионный", "миллиардный".
        const bool billion = n % 1000000000 == 0;
        const std::int64_t count = billion ? n / 1000000000 : n / 1000000;
        // 1500000000 divides by a million but not by a billion, so its count is 1500. Such a count
        // has no table entries and would make the lookup in fusedGenitive throw.
        if (count >= 1000) return {};
        std::string stem = (count == 1 ? std::string() : fusedGenitive(static_cast<int>(count))) +
                           text::cp(billion ? "миллиардн" : "миллионн");
        Case use = c;
        // The animate rule of ordinalEnding is repeated here because the fused stems aren't in the
        // ordinal table.
        if (c == Case::Acc && animate && (f == Form::Masc || f == Form::Plur)) use = Case::Gen;
        return stem + tables().endings[0][static_cast<int>(f)][caseIndex(use)];
    }
    const int t = static_cast<int>(n / 1000 % 1000), h = static_cast<int>(n % 1000 / 100),
              rest = static_cast<int>(n % 100);
    std::string out = millionsPart(n, Case::Nom);
    // Here t is at least 1, as round millions have already returned. 2000 gives "двухтысячный";
    // 1000 drops the count and gives "тысячный".
    if (n % 1000 == 0) {
        // "два миллиона трёхтысячный".
        std::string stem = (t == 1 ? std::string() : fusedGenitive(t)) + text::cp("тысячн");
        Case use = c;
        if (c == Case::Acc && animate && (f == Form::Masc || f == Form::Plur)) use = Case::Gen;
        append(out, stem + tables().endings[0][static_cast<int>(f)][caseIndex(use)]);
        return out;
    }
    append(out, thousandsPart(t, Case::Nom));
    // With nothing after the hundreds, the hundred itself becomes the ordinal: 1900 gives "тысяча
    // девятисотый".
    if (rest == 0) {
        append(out, ordinalEnding(h * 100, c, f, animate));
        return out;
    }
    if (h) append(out, cardinalWord(h * 100, Case::Nom, Form::Masc));
    // One-word remainders such as 12 or 80 become ordinal whole. Otherwise the ten stays a
    // nominative cardinal and only the unit changes: 24 gives "двадцать четвёртый".
    if (rest < 20 || rest % 10 == 0) {
        append(out, ordinalEnding(rest, c, f, animate));
    } else {
        append(out, cardinalWord(rest / 10 * 10, Case::Nom, Form::Masc));
        append(out, ordinalEnding(rest % 10, c, f, animate));
    }
    return out;
}

// Accepts only uppercase Latin numerals from 1 to 3999 and returns 0 for anything else.
int parseRoman(std::string_view s) {
    // Fifteen letters is the longest canonical spelling in range, MMMDCCCLXXXVIII for 3888.
    if (s.empty() || s.size() > 15) return 0;
    auto value = [](char ch) {
        switch (ch) {
            case 'I':
                return 1;
            case 'V':
                return 5;
            case 'X':
                return 10;
            case 'L':
                return 50;
            case 'C':
                return 100;
            case 'D':
                return 500;
            case 'M':
                return 1000;
            default:
                return 0;
        }
    };
    int total = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        int v = value(s[i]);
        if (v == 0) return 0;
        int next = i + 1 < s.size() ? value(s[i + 1]) : 0;
        // A letter before a larger one is subtracted: XIX adds 10, takes away 1 and adds 10,
        // making 19. This sum alone would also accept IC as 99, which is why the spelling is
        // checked afterwards.
        total += next > v ? -v : v;
    }
    if (total < 1 || total > 3999) return 0;
    // Only the canonical spelling counts ("IIII", "IC" and "VX" are not numerals).
    static constexpr std::pair<int, const char*> kParts[] = {
        {1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
        {40, "XL"},  {10, "X"},   {9, "IX"},  {5, "V"},    {4, "IV"},  {1, "I"}};
    std::string canonical;
    int rest = total;
    // The greedy build relies on the parts running from largest to smallest, with pairs like CM
    // ahead of D. 99 is rebuilt as XCIX, so IC fails the comparison below.
    for (const auto& [v, letters] : kParts)
        while (rest >= v) {
            canonical += letters;
            rest -= v;
        }
    return canonical == s ? total : 0;
}

}  // namespace vocarta::normalise
