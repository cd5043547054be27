// The normaliser on its own: each kind of written form as a reader says it, and what it
// must leave exactly as it was (tags, stress marks, plain words, Latin text).
#include "normalise/normaliser.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>

#include "normalise/numerals.h"
#include "support/test_support.h"

namespace vocarta {
namespace {

using normalise::Case;
using normalise::Form;
using normalise::Kind;
using testing::cp;
using testing::utf8;

// Feeds Russian text to the normaliser and compares what it would have spoken, then checks the
// number words and agreement rules on their own. The normaliser works on Windows-1251 bytes while
// the tables here are written in UTF-8, so text goes through cp() on the way in and utf8() on the
// way out. Tables of phrases pin down each kind of written form, while unchanged phrases and
// random mixtures guard what must survive: plain text, tags and stress marks. The numeral tests
// call the lower functions directly, so a failure there helps to explain one in the phrases.
std::string said(const std::string& utf8Text) {
    return utf8(normalise::normaliseSpeech(cp(utf8Text)));
}

// One phrase as written, the same phrase as it should be spoken, and the kind that must be counted
// for it. Both texts are UTF-8.
struct Row {
    const char* written;
    const char* spoken;
    Kind kind;
};

// Adds nothing to the gtest base; it exists so that each row becomes a test with its own name and
// result.
class NormaliserKinds : public ::testing::TestWithParam<Row> {};

TEST_P(NormaliserKinds, SpeaksTheWrittenFormAndCountsItsKind) {
    const Row& r = GetParam();
    normalise::NormaliseCounts counts;
    // The counts start fresh for each row, so a kind found here can come only from this phrase.
    std::string out = utf8(normalise::normaliseSpeech(cp(r.written), &counts));
    EXPECT_EQ(out, r.spoken) << r.written;
    // At least one, not exactly one, because a phrase may hold several written forms. Checking the
    // kind as well catches a phrase that comes out right through the wrong rule.
    EXPECT_GE(counts[r.kind], 1) << r.written << ": " << normalise::kindName(r.kind);
}

// The full stop of an abbreviation depends on what follows: "в 1812 г. французы" loses it inside
// the sentence, while "до 2000 г." keeps it as the end of one, and so does "12 руб. В" before a
// capital. The same "г." is read as a year after a number, as "городе" in "в г. Москве" and as
// "господин" before a surname. Prepositions set the case, so "в 1880 году" and "к 1900 году" end
// differently. A new row needs the kind of the rule that is meant to handle it.
const Row kRows[] = {
    // Roman numerals after the parts of a book, in the noun's gender and case.
    {"Глава XII", "Глава двенадцатая", Kind::RomanChapter},
    {"Том III", "Том третий", Kind::RomanChapter},
    {"Действие IV. Явление 2", "Действие четвёртое. Явление 2", Kind::RomanChapter},
    {"в главе XXI", "в главе двадцать первой", Kind::RomanChapter},
    {"ГЛАВА XL", "ГЛАВА сороковая", Kind::RomanChapter},
    {"Книга MMXXIV", "Книга две тысячи двадцать четвёртая", Kind::RomanChapter},
    // After a personal name, in the name's case.
    {"Пётр I", "Пётр Первый", Kind::RomanName},
    {"при Николае I", "при Николае Первом", Kind::RomanName},
    {"указ Петра III", "указ Петра Третьего", Kind::RomanName},
    {"с Екатериной II", "с Екатериной Второй", Kind::RomanName},
    {"Генрих VIII", "Генрих Восьмой", Kind::RomanName},
    {"Хокон VII", "Хокон Седьмой", Kind::RomanName},
    // A line that is only a numeral.
    {"IV", "четыре", Kind::RomanLine},
    {"Конец.\r\nXVII.\r\nНачало", "Конец.\r\nсемнадцать.\r\nНачало", Kind::RomanLine},
    // Centuries, roman and arabic.
    {"в XIX веке", "в девятнадцатом веке", Kind::Century},
    {"к концу XVIII века", "к концу восемнадцатого века", Kind::Century},
    {"XIX–XX вв.", "девятнадцатый — двадцатый века.", Kind::Century},
    {"в XVI–XVII веках", "в шестнадцатом — семнадцатом веках", Kind::Century},
    {"в XV в. жили", "в пятнадцатом веке жили", Kind::Century},
    {"XXI столетие", "двадцать первое столетие", Kind::Century},
    {"в 19 веке", "в девятнадцатом веке", Kind::Century},
    // Years.
    {"в 1880 году", "в тысяча восемьсот восьмидесятом году", Kind::Year},
    {"к 1900 году", "к тысяча девятисотому году", Kind::Year},
    {"осень 1812 года", "осень тысяча восемьсот двенадцатого года", Kind::Year},
    {"в 1812 г. французы", "в тысяча восемьсот двенадцатом году французы", Kind::Year},
    {"до 2000 г.", "до двухтысячного года.", Kind::Year},
    {"с 1941 по 1945 год", "с тысяча девятьсот сорок первого по тысяча девятьсот сорок пятый год",
     Kind::Year},
    {"в 1914–1918 гг.", "в тысяча девятьсот четырнадцатом — тысяча девятьсот восемнадцатом годах.",
     Kind::Year},
    {"1905 год", "тысяча девятьсот пятый год", Kind::Year},
    // Dates.
    {"2 мая", "второго мая", Kind::Date},
    {"к 15 августа", "к пятнадцатому августа", Kind::Date},
    // Numbers with case endings.
    {"лет 23-х", "лет двадцати трёх", Kind::Ending},
    {"2-го мая", "второго мая", Kind::Ending},
    {"в 3-й раз", "в третий раз", Kind::Ending},
    {"в 5-м классе", "в пятом классе", Kind::Ending},
    {"к 30-ти годам", "к тридцати годам", Kind::Ending},
    {"в 40-х годах", "в сороковых годах", Kind::Ending},
    {"в 1880-х годах", "в тысяча восемьсот восьмидесятых годах", Kind::Ending},
    {"2—3-х часов", "двух — трёх часов", Kind::Ending},
    {"в 3-й главе", "в третьей главе", Kind::Ending},
    {"3-я часть", "третья часть", Kind::Ending},
    {"90-е годы", "девяностые годы", Kind::Ending},
    {"с 2-мя друзьями", "с двумя друзьями", Kind::Ending},
    // Numbers after prepositions that govern one case.
    {"к 9 часам", "к девяти часам", Kind::Preposition},
    {"из 100 вещей", "из ста вещей", Kind::Preposition},
    {"около 21 минуты", "около двадцати одной минуты", Kind::Preposition},
    {"от 5 до 7 лет", "от пяти до семи лет", Kind::Preposition},
    {"с 5 до 7", "с пяти до семи", Kind::Preposition},
    {"о 2 книгах", "о двух книгах", Kind::Preposition},
    {"между 3 домами", "между тремя домами", Kind::Preposition},
    {"из 2000 страниц", "из двух тысяч страниц", Kind::Preposition},
    // A number agreeing with the noun after it.
    {"1 копейка", "одна копейка", Kind::Agreement},
    {"22 минуты", "двадцать две минуты", Kind::Agreement},
    // Money.
    {"21 руб.", "двадцать один рубль.", Kind::Money},
    {"5 руб. 50 коп. за", "пять рублей пятьдесят копеек за", Kind::Money},
    {"в 90 коп.", "в девяносто копеек.", Kind::Money},
    {"до 30 руб.", "до тридцати рублей.", Kind::Money},
    {"3 руб., а", "три рубля, а", Kind::Money},
    {"1 коп.", "одна копейка.", Kind::Money},
    {"12 руб. В", "двенадцать рублей. В", Kind::Money},
    // Percent, number sign, time.
    {"10 %", "десять процентов", Kind::Percent},
    {"на 3%", "на три процента", Kind::Percent},
    {"№ 7", "Номер семь", Kind::NumberSign},
    {"палата №6", "палата номер шесть", Kind::NumberSign},
    {"в 10:30", "в десять тридцать", Kind::Time},
    {"к 7:05", "к семи ноль пяти", Kind::Time},
    {"в 12:00", "в двенадцать ноль ноль", Kind::Time},
    // Abbreviations.
    {"и т. д.", "и так далее.", Kind::Abbreviation},
    {"и т.д., и", "и так далее, и", Kind::Abbreviation},
    {"и т. п. Потом", "и тому подобное. Потом", Kind::Abbreviation},
    {"т. е. завтра", "то есть завтра", Kind::Abbreviation},
    {"(т. е. С—го уезда)", "(то есть С—го уезда)", Kind::Abbreviation},
    {"Т. е. завтра", "То есть завтра", Kind::Abbreviation},
    {"т. к. поздно", "так как поздно", Kind::Abbreviation},
    {"и др.", "и другие.", Kind::Abbreviation},
    {"и проч.", "и прочее.", Kind::Abbreviation},
    {"и пр.", "и прочее.", Kind::Abbreviation},
    {"см. стр. 5", "смотри страницу пять", Kind::Abbreviation},
    {"на стр. 12", "на странице двенадцать", Kind::Abbreviation},
    {"ул. Ленина", "улица Ленина", Kind::Abbreviation},
    {"на ул. Гоголя", "на улице Гоголя", Kind::Abbreviation},
    {"проф. Иванов", "профессор Иванов", Kind::Abbreviation},
    {"у проф. Иванова", "у профессора Иванова", Kind::Abbreviation},
    {"г. Камышев", "господин Камышев", Kind::Abbreviation},
    {"к г. Камышеву", "к господину Камышеву", Kind::Abbreviation},
    {"г-н Петров", "господин Петров", Kind::Abbreviation},
    {"г-жа Петрова", "госпожа Петрова", Kind::Abbreviation},
    {"с г-ном Петровым", "с господином Петровым", Kind::Abbreviation},
    {"в г. Москве", "в городе Москве", Kind::Abbreviation},
    // As the text side writes them into chunk files: a blank before every punctuation mark,
    // dashes as hyphens, the stress dictionary's words in lower case with their marks.
    {"в 1812 г . французы", "в тысяча восемьсот двенадцатом году французы", Kind::Year},
    {"и т . д .", "и так далее.", Kind::Abbreviation},
    {"(т . е . С-го уезда) .", "(то есть С-го уезда) .", Kind::Abbreviation},
    {"см . стр . 5", "смотри страницу пять", Kind::Abbreviation},
    {"в 10 :30 ;", "в десять тридцать ;", Kind::Time},
    {"2-3-х часо<в", "двух — трёх часо<в", Kind::Ending},
    {"г-н петро<в", "господин петро<в", Kind::Abbreviation},
    {"г . камы<шев", "господин камы<шев", Kind::Abbreviation},
    {", г . реда<ктор :", ", господин реда<ктор :", Kind::Abbreviation},
    {"гг . прися<жные", "господа прися<жные", Kind::Abbreviation},
    {"до 30 руб . !", "до тридцати рублей !", Kind::Money},
    {"XIX–XX вв . и", "девятнадцатый — двадцатый века и", Kind::Century},
    {"600 тыс . челове<к", "шестьсот тысяч челове<к", Kind::Abbreviation},
};
INSTANTIATE_TEST_SUITE_P(Rows, NormaliserKinds, ::testing::ValuesIn(kRows), [](const auto& info) {
    // gtest accepts only letters, digits and underscores in these names, so the hyphens in kind
    // names have to be replaced.
    std::string n = normalise::kindName(info.param.kind);
    for (char& c : n)
        if (c == '-') c = '_';
    // Many rows share a kind, and the row's index makes each name unique, as gtest requires.
    // Inserting a row shifts the numbers of those after it.
    return n + "_" + std::to_string(info.index);
});

// What no rule covers comes back byte for byte: plain words, numbers eSpeak reads well,
// Latin text with its capital I, initials, decimals, lone numbers.
TEST(Normaliser, LeavesEverythingElseByteForByte) {
    // Many of these come close to a rule without meeting it. "10:30:15" has a third part, so it is
    // not read as a time. "Louis XIV" has a numeral after a Latin name, and "Г. Петров" begins
    // with a capital that may be an initial, unlike "г. Камышев" in the rows above. "проч" lacks
    // its full stop, and "5кг" has a letter right after the digit. A new rule that is too eager
    // should fail here first.
    const char* const kUnchanged[] = {
        "доктор Старченко сказал",
        "Он пришёл в 5 часов и ушёл.",
        "У него было 3 сына",
        "— Mais oui, I think so, — сказал он.",
        "Louis XIV et Charles I",
        "I am here",
        "А. С. Пушкин и В. Белинский",
        "Число 2.5 и 10:30:15",
        "лет двадцать, не менее",
        "прочее и проч",
        "2 года назад",
        "3 века спустя",
        "5кг и A4",
        "В главе нет цифр",
        "Г. Петров",
        "Иван сказал: «Я».",
        "",
        "...",
        "\\pau=500\\",
    };
    for (const char* u : kUnchanged) {
        // Input and output are compared as Windows-1251 bytes, with no conversion back that could
        // hide a difference.
        std::string in = cp(u);
        EXPECT_EQ(normalise::normaliseSpeech(in), in) << u;
    }
    // Bytes that are not text at all.
    std::string binary;
    // Every byte value except zero, in order. The run includes line ends, the backslash and '<',
    // which have a meaning in this text, but here they form no complete tag or word.
    for (int c = 1; c < 256; ++c) binary += static_cast<char>(c);
    // The run is repeated around a line break, so bytes on both sides of it and at both ends of
    // the text must survive.
    EXPECT_EQ(normalise::normaliseSpeech(binary + "\r\n" + binary), binary + "\r\n" + binary);
}

// Tags and stress marks stay exactly as written; rules do not reach across a tag.
TEST(Normaliser, KeepsTagsAndStressMarks) {
    // The underscore keeps the name apart from normalise::Case, which is brought in at the top.
    struct Case_ {
        const char* in;
        const char* out;
    };
    // A stress mark inside a word must not hide it from the rules: "го<ду" still makes 1880 a
    // year. A tag does stop them: with a pause between "Пётр" and "I", or between 1880 and "году",
    // nothing is changed. In the first case "IV" has only tags and full stops around it, so it
    // counts as a line with nothing but a numeral. The contents of a tag are never spoken, not
    // even "XII" inside one.
    const Case_ kCases[] = {
        {".\\pit=100\\.\\Spd=136\\.\\pau=0\\ IV .\\pau=500\\.",
         ".\\pit=100\\.\\Spd=136\\.\\pau=0\\ четыре .\\pau=500\\."},
        {"Гла<ва XII\\pau=500\\", "Гла<ва двенадцатая\\pau=500\\"},
        {"в 1880 го<ду", "в тысяча восемьсот восьмидесятом го<ду"},
        {"\\Spd=150\\ к 9 часа<м \\pit=130\\", "\\Spd=150\\ к девяти часа<м \\pit=130\\"},
        {"Пётр \\pau=300\\ I сказал", "Пётр \\pau=300\\ I сказал"},
        {"в 1880 \\pau=300\\ году", "в 1880 \\pau=300\\ году"},
        {"\\pau=2000\\ \\Spd=190\\ \\pit=XII\\", "\\pau=2000\\ \\Spd=190\\ \\pit=XII\\"},
        {"за<мок и т. д.", "за<мок и так далее."},
    };
    for (const auto& c : kCases) EXPECT_EQ(said(c.in), c.out) << c.in;
}

// Any mixture of the pieces the rules look at: every tag and every stress mark comes out
// as it went in, in the same order, and nothing is lost at the ends.
TEST(Normaliser, MixturesKeepEveryTagAndStressMark) {
    // Words that trigger rules are mixed with things that can break them: an unfinished tag, a
    // lone backslash, stressed words and line breaks. The blank is listed three times so that it
    // is drawn more often and more pieces stand apart as words.
    const char* const kPieces[] = {
        "Глава",       "XII",         "I",      "век",     "вв",    "г",      "гг",   "т",
        "д",           "е",           "и",      "проч",    "руб",   "коп",    "1812", "23",
        "2",           "0",           "999999", "1000000", "-",     "—",      "–",    ".",
        ",",           ":",           "%",      "№",       "х",     "го",     "в",    "к",
        "с",           "по",          "году",   "часам",   "Пётр",  "Ленина", "ма<я", "за<мок",
        "\\pau=500\\", "\\Spd=150\\", "\\pit=", "\\",      " ",     " ",      " ",    "\r\n",
        "мая",         "стр",         "см",     "г-н",     "10:30", "3,14"};
    // The fixed seed gives the same mixtures in each run, so a failure can be repeated. The
    // engine's output is laid down by the C++ standard, and it is used directly with %, not
    // through a distribution, whose results may differ between libraries.
    std::mt19937 random(20261218);
    // The backslashes of the tags and the stress marks, in order.
    auto marks = [](const std::string& s) {
        // Reduces a text to its '<' and '\\' characters. Both are single bytes in Windows-1251, so
        // going byte by byte is enough.
        std::string m;
        for (char c : s)
            if (c == '<' || c == '\\') m += c;
        return m;
    };
    for (int round = 0; round < 3000; ++round) {
        std::string in;
        // From 1 to 12 pieces, so short texts, where a rule meets both ends at once, come up as
        // well.
        int n = 1 + static_cast<int>(random() % 12);
        // The pieces are joined without a separator, so they may run together into words that no
        // rule expects.
        for (int k = 0; k < n; ++k) in += cp(kPieces[random() % std::size(kPieces)]);
        std::string out = normalise::normaliseSpeech(in);
        // Equal strings mean the same marks in the same order, not just the same number. The input
        // is printed on failure because it cannot be seen from the code.
        ASSERT_EQ(marks(out), marks(in)) << utf8(in);
        // The marks alone would miss a change inside a tag: if the 500 were spoken as words, both
        // backslashes would still be there. Counting whole tags catches that.
        for (const char* tag : {"\\pau=500\\", "\\Spd=150\\"}) {
            std::size_t a = 0, b = 0;
            // The search goes on from p + 1 and not from the end of the match, so a tag that
            // starts inside the last match is counted as well. Input and output are counted in the
            // same way.
            for (std::size_t p = in.find(tag); p != std::string::npos; p = in.find(tag, p + 1)) ++a;
            for (std::size_t p = out.find(tag); p != std::string::npos; p = out.find(tag, p + 1))
                ++b;
            ASSERT_EQ(a, b) << utf8(in);
        }
    }
}

// The paradigms the rules speak with.
TEST(Numerals, CardinalsAndOrdinalsInEveryCase) {
    // A number, whether it is wanted as an ordinal, its case and form, and the words expected in
    // UTF-8.
    struct N {
        std::int64_t n;
        bool ordinal;
        Case c;
        Form f;
        const char* words;
    };
    // In a cardinal each part is declined: 243 in the genitive is "двухсот сорока трёх". In an
    // ordinal only the last part is, so 1900 in the dative is "тысяча девятисотому", with "тысяча"
    // unchanged. A round thousand becomes a single word, as in "трёхтысячный" for 3000. The form
    // matters to a final one or two: 5001 in the feminine ends in "одной". A leading single
    // thousand is said without "одна".
    const N kNumbers[] = {
        {0, false, Case::Nom, Form::Masc, "ноль"},
        {1, false, Case::Acc, Form::Fem, "одну"},
        {2, false, Case::Ins, Form::Masc, "двумя"},
        {8, false, Case::Ins, Form::Masc, "восемью"},
        {40, false, Case::Dat, Form::Masc, "сорока"},
        {243, false, Case::Gen, Form::Masc, "двухсот сорока трёх"},
        {1000, false, Case::Gen, Form::Masc, "тысячи"},
        {5001, false, Case::Ins, Form::Fem, "пятью тысячами одной"},
        {22000, false, Case::Nom, Form::Masc, "двадцать две тысячи"},
        {999999, false, Case::Nom, Form::Masc,
         "девятьсот девяносто девять тысяч девятьсот девяносто девять"},
        {3, true, Case::Gen, Form::Fem, "третьей"},
        {7, true, Case::Nom, Form::Masc, "седьмой"},
        {40, true, Case::Pre, Form::Plur, "сороковых"},
        {100, true, Case::Nom, Form::Neut, "сотое"},
        {1000, true, Case::Ins, Form::Masc, "тысячным"},
        {3000, true, Case::Nom, Form::Masc, "трёхтысячный"},
        {1900, true, Case::Dat, Form::Masc, "тысяча девятисотому"},
        {2024, true, Case::Pre, Form::Masc, "две тысячи двадцать четвёртом"},
        {1812, true, Case::Acc, Form::Fem, "тысяча восемьсот двенадцатую"},
    };
    for (const auto& x : kNumbers) {
        // The ordinal flag picks the function; both take the same number, case and form, which
        // lets one table serve the two.
        std::string w =
            x.ordinal ? normalise::ordinal(x.n, x.c, x.f) : normalise::cardinal(x.n, x.c, x.f);
        EXPECT_EQ(utf8(w), x.words) << x.n;
    }
    // With the fourth argument set, the masculine accusative takes the genitive form, as Russian
    // does for living beings. The table above leaves the argument out.
    EXPECT_EQ(utf8(normalise::ordinal(1, Case::Acc, Form::Masc, true)), "первого");
    // One above the limit gives an empty string, not a part of the number, so a caller can notice
    // it and must not put the result into the text unchecked.
    EXPECT_EQ(normalise::cardinal(normalise::kMaxSpokenNumber + 1, Case::Nom), "");
}

TEST(Numerals, RomanNumeralsOnlyInTheirCanonicalSpelling) {
    const std::pair<const char*, int> kRoman[] = {
        {"I", 1},    {"IV", 4},    {"IX", 9},           {"XIV", 14},
        {"XL", 40},  {"XCIX", 99}, {"MMMCMXCIX", 3999}, {"IIII", 0},
        {"IC", 0},   {"VX", 0},    {"iv", 0},           {"", 0},
        {"MMMM", 0}, {"XIIV", 0},
    };
    for (const auto& [s, v] : kRoman) EXPECT_EQ(normalise::parseRoman(s), v) << s;
}

TEST(Numerals, NounAfterNumber) {
    // A number and the case its phrase calls for, followed by the case and number that the noun
    // must then take.
    struct A {
        std::int64_t n;
        Case c;
        Case nounCase;
        bool plural;
    };
    // In the nominative the last digit decides: 21 takes the singular like 1, 3 takes the genitive
    // singular, and 5 the genitive plural. The numbers 11 to 14 are an exception and go with 5,
    // which is why 11 and 13 are listed beside 21 and 3. The accusative follows the same pattern
    // for 32. In the other cases the noun keeps the case of the phrase, as 5 in the dative does,
    // and it is plural unless the number ends in a one that is not part of eleven, so 111 is
    // plural.
    const A kAgreements[] = {
        {1, Case::Nom, Case::Nom, false},  {21, Case::Nom, Case::Nom, false},
        {11, Case::Nom, Case::Gen, true},  {3, Case::Nom, Case::Gen, false},
        {13, Case::Nom, Case::Gen, true},  {5, Case::Nom, Case::Gen, true},
        {5, Case::Dat, Case::Dat, true},   {1, Case::Gen, Case::Gen, false},
        {111, Case::Ins, Case::Ins, true}, {32, Case::Acc, Case::Gen, false},
    };
    for (const auto& a : kAgreements) {
        // Case and number are checked separately, so a failure shows which of them is wrong. The
        // message gives only the number, and 1 and 5 each appear twice in the table with different
        // cases.
        auto r = normalise::nounAfter(a.n, a.c);
        EXPECT_EQ(r.nounCase, a.nounCase) << a.n;
        EXPECT_EQ(r.plural, a.plural) << a.n;
    }
}

}  // namespace
}  // namespace vocarta
