// Numbers in the forms books write them, read as a Russian reader says them: one table per
// family. Where a corpus book holds the form, the row is its sentence (the book is named);
// the other rows are the same forms in ordinary sentences, since the corpus lacks them.
#include <gtest/gtest.h>

#include "normalise/normaliser.h"
#include "support/test_support.h"

namespace vocarta {
namespace {

using normalise::Kind;
using testing::cp;
using testing::utf8;

struct ReadingRow {
    const char* written;
    const char* spoken;
    Kind kind;
};

void expectReadings(const std::vector<ReadingRow>& rows) {
    for (const ReadingRow& r : rows) {
        normalise::NormaliseCounts counts;
        EXPECT_EQ(utf8(normalise::normaliseSpeech(cp(r.written), &counts)), r.spoken) << r.written;
        EXPECT_GE(counts[r.kind], 1) << r.written << ": " << normalise::kindName(r.kind);
    }
}

// The stress dictionary runs first and respells the names it knows in lower case; the
// numeral after such a name is still the name's.
TEST(ReadingNumbers, RomanNumeralsAfterNamesTheDictionaryRespelled) {
    expectReadings({
        {"при никола<е II", "при никола<е Втором", Kind::RomanName},
        {"при николае II", "при николае Втором", Kind::RomanName},
        {"казнь людо<вика XVI", "казнь людо<вика Шестнадцатого", Kind::RomanName},
        // dostoevsky_besy.fb2: «…при Генрихе IV, и мама на это говорила…»
        {"при ге<нрихе IV, и мама", "при ге<нрихе Четвёртом, и мама", Kind::RomanName},
        // chekhov_anna_na_shee.fb2: «Он намекал на Владимира IV степени» (an order's degree)
        {"Он намекал на Владимира IV степени", "Он намекал на Владимира четвёртой степени",
         Kind::RomanName},
    });
    // A lower-case word that is not a known name keeps its numeral as written.
    EXPECT_EQ(utf8(normalise::normaliseSpeech(cp("ключ II"))), "ключ II");
}

TEST(ReadingNumbers, OrdinalsByTheirEndingAndTheNounAfter) {
    expectReadings({
        {"1-го сентября", "первого сентября", Kind::Ending},
        // dostoevsky_besy.fb2: «…был манифест 19-го февраля об освобождении крестьян»
        {"манифест 19-го февраля об освобождении",
         "манифест девятнадцатого февраля об освобождении", Kind::Ending},
        {"3-я рота", "третья рота", Kind::Ending},
        {"21-й полк", "двадцать первый полк", Kind::Ending},
        {"в 21-й роте", "в двадцать первой роте", Kind::Ending},
        {"2-е место", "второе место", Kind::Ending},
        // Cardinal endings stay cardinals: chekhov_drama_na_okhote.txt «лет 23-х».
        {"лет 23-х", "лет двадцати трёх", Kind::Ending},
    });
}

TEST(ReadingNumbers, DecimalsFractionsAndDigitGroups) {
    expectReadings({
        {"3,5 версты", "три целых пять десятых версты", Kind::Decimal},
        // The text side writes a blank before every comma.
        {"3 ,5 версты", "три целых пять десятых версты", Kind::Decimal},
        {"0,25", "ноль целых двадцать пять сотых", Kind::Decimal},
        {"1,1", "одна целая одна десятая", Kind::Decimal},
        {"к 2,75", "к двум целым семидесяти пяти сотым", Kind::Decimal},
        {"1/2 фунта", "половина фунта", Kind::Fraction},
        {"2 1/2 часа", "два с половиной часа", Kind::Fraction},
        {"3/4 версты", "три четверти версты", Kind::Fraction},
        {"2/5", "две пятых", Kind::Fraction},
        {"10 000 рублей", "десять тысяч рублей", Kind::Agreement},
        {"1 000 000", "один миллион", Kind::Agreement},
        {"1000000 душ", "один миллион душ", Kind::Agreement},
        {"из 2 500 000 жителей", "из двух миллионов пятисот тысяч жителей", Kind::Preposition},
        {"5 000 руб.", "пять тысяч рублей.", Kind::Money},
    });
    // A list is not a decimal, nor a date a fraction.
    EXPECT_EQ(utf8(normalise::normaliseSpeech(cp("1, 2, 3"))), "1, 2, 3");
    EXPECT_EQ(utf8(normalise::normaliseSpeech(cp("1,2,3"))), "1,2,3");
    EXPECT_EQ(utf8(normalise::normaliseSpeech(cp("12/03/1881"))), "12/03/1881");
}

TEST(ReadingNumbers, UnitsAndSigns) {
    expectReadings({
        {"5 км от города", "пять километров от города", Kind::Unit},
        {"до 10 кг", "до десяти килограммов", Kind::Unit},
        {"2 м. Потом", "два метра. Потом", Kind::Unit},
        {"100 г масла", "сто граммов масла", Kind::Unit},
        {"5 г. соли", "пять граммов соли", Kind::Unit},
        {"в 3 ч. утра", "в три часа утра", Kind::Unit},
        {"5 см. Потом", "пять сантиметров. Потом", Kind::Unit},
        {"30° мороза", "тридцать градусов мороза", Kind::Unit},
        {"$5", "пять долларов", Kind::Unit},
        {"за $100 в", "за сто долларов в", Kind::Unit},
        {"§ 5", "Параграф пять", Kind::Unit},
        {"в д. 5", "в доме пять", Kind::Abbreviation},
        {"театр им. Горького", "театр имени Горького", Kind::Abbreviation},
        {"им. Пушкина", "имени Пушкина", Kind::Abbreviation},
        {"храм св. Николая", "храм святого Николая", Kind::Abbreviation},
        {"св. Анна", "святая Анна", Kind::Abbreviation},
        {"в г. Смоленске", "в городе Смоленске", Kind::Abbreviation},
        {"в т. н. «Русском вестнике»", "в так называемом «Русском вестнике»", Kind::Abbreviation},
        {"т. н. свобода", "так называемая свобода", Kind::Abbreviation},
    });
    // The pronoun before a full stop stays: sologub_tyazhelye_sny.txt «…овладело им.
    // Пригрезившийся утром мальчик…», dostoevsky_besy.fb2 «Он позволил им. Бесы…».
    for (const char* s :
         {"овладело им. Пригрезившийся утром", "Он позволил им. Бесы", "д. Ивановка", "5кг"})
        EXPECT_EQ(utf8(normalise::normaliseSpeech(cp(s))), s);
}

TEST(ReadingNumbers, YearsAndCenturiesInTheirCase) {
    expectReadings({
        {"12 марта 1881 г.", "двенадцатого марта тысяча восемьсот восемьдесят первого года.",
         Kind::Year},
        {"указ 1762 г. о вольности", "указ тысяча семьсот шестьдесят второго года о вольности",
         Kind::Year},
        {"храм XII в. стоит", "храм двенадцатого века стоит", Kind::Century},
        {"в XVII–XVIII вв.", "в семнадцатом — восемнадцатом веках.", Kind::Century},
        {"с XV по XVII век", "с пятнадцатого по семнадцатый век", Kind::Century},
        // dostoevsky_besy.fb2: «…в эпоху между 1413 и 1428 годами…»
        {"в эпоху между 1413 и 1428 годами",
         "в эпоху между тысяча четыреста тринадцатым и тысяча четыреста двадцать восьмым годами",
         Kind::Year},
        // chekhov_anna_na_shee.fb2: «…когда чиновник 52 лет женится на девушке…»
        {"когда чиновник 52 лет женится", "когда чиновник пятидесяти двух лет женится",
         Kind::Preposition},
    });
    // Two counted things joined by "и" stay as they were.
    EXPECT_EQ(utf8(normalise::normaliseSpeech(cp("5 и 7 лет"))), "5 и 7 лет");
}

// Millions and billions, cardinal and ordinal, in the cases a number takes.
TEST(ReadingNumbers, MillionsAndBillions) {
    using normalise::Case;
    using normalise::Form;
    EXPECT_EQ(utf8(normalise::cardinal(2500000, Case::Gen)), "двух миллионов пятисот тысяч");
    EXPECT_EQ(utf8(normalise::cardinal(3000000000, Case::Nom)), "три миллиарда");
    EXPECT_EQ(utf8(normalise::ordinal(1000000, Case::Nom, Form::Masc)), "миллионный");
    EXPECT_EQ(utf8(normalise::ordinal(2000000, Case::Pre, Form::Masc)), "двухмиллионном");
    EXPECT_EQ(utf8(normalise::ordinal(1002003, Case::Nom, Form::Masc)),
              "один миллион две тысячи третий");
}

}  // namespace
}  // namespace vocarta
