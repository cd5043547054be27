// Latin-script passages in Russian sentences of the corpus books: which pieces the run is
// cut into, which language each passage is spoken in, and how a single Latin name reads.
#include "speech/foreign_passages.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace vocarta::speech {
namespace {

using vocarta::testing::cp;
using vocarta::testing::utf8;

// Numbers the origins from 100, so byte i of the converted text carries 100 + i. A splitter that
// counted from zero, or from the start of each piece, would give other figures.
conversion::SpeechSegment segmentOf(const std::string& utf8Text) {
    conversion::SpeechSegment s;
    s.text = cp(utf8Text);
    // Runs over the converted text, not the UTF-8 argument, whose Cyrillic letters take two bytes
    // each; there must be one origin for each converted byte.
    for (std::uint32_t i = 0; i < s.text.size(); ++i) s.origin.push_back(100 + i);
    s.offset = 100;
    return s;
}

// The pieces as "text|language" with every passage's language "xx".
std::vector<std::string> piecesOf(const std::string& utf8Text) {
    std::vector<std::string> out;
    for (const LanguageRun& r :
         splitForeignPassages(segmentOf(utf8Text), [](const std::string&) { return "xx"; }))
        out.push_back(utf8(r.text) + "|" + r.language);
    return out;
}

// The cases fix where a cut falls. Closing marks go with the passage ("moscovite;", "coton!»"),
// while the space after it opens the next Russian piece and an opening "«" stays in the piece
// before. Two or more Latin words make a passage; the lone "Nicolas" is rewritten in Cyrillic
// inside its sentence and causes no cut.
TEST(ForeignPassages, RunsOfLatinWordsAreTheirOwnPiecesAndSingleNamesReadInRussian) {
    struct Case_ {
        const char* source;
        const char* text;
        std::vector<std::string> pieces;
    } cases[] = {
        {"chekhov_drama_na_okhote.txt",
         "что называется, sui generis 1.",
         {"что называется, |", "sui generis|xx", " 1.|"}},
        {"pushkin_pikovaya_dama.txt",
         "чтоб увидеть la Venus moscovite; 1 Ришелье",
         {"чтоб увидеть |", "la Venus moscovite;|xx", " 1 Ришелье|"}},
        {"dostoevsky_besy.fb2",
         "«On m'a traite comme un vieux bonnet de coton!» лепетал он",
         {"«|", "On m'a traite comme un vieux bonnet de coton!»|xx", " лепетал он|"}},
        {"dostoevsky_besy.fb2",
         "и пристально приглядывалась к Nicolas, что то соображая",
         {"и пристально приглядывалась к Николас, что то соображая|"}},
        {"dostoevsky_besy.fb2",
         "звуки Mein lieber Augustin. Марсельеза",
         {"звуки |", "Mein lieber Augustin.|xx", " Марсельеза|"}},
        // Roman numerals the normaliser left stay as written; Russian text is one piece.
        {"dostoevsky_besy.fb2", "Глава VIII, 32-36.", {"Глава VIII, 32-36.|"}},
        // An abbreviation is spelled, not read as a word («Ббк»).
        {"-", "передавали по BBC вчера", {"передавали по BBC вчера|"}},
        {"dostoevsky_besy.fb2",
         "Варвара Петровна была ужасно поражена.",
         {"Варвара Петровна была ужасно поражена.|"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(piecesOf(c.text), c.pieces) << c.text << " (" << c.source << ")";
}

// Uses a sentence whose words all keep their spelling, so lengths can be compared directly. A
// single name would change them: "Bach" has four letters and "Бах" three.
TEST(ForeignPassages, EveryByteKeepsItsOriginalOffset) {
    auto pieces = splitForeignPassages(segmentOf("что называется, sui generis 1."),
                                       [](const std::string&) { return "la"; });
    // Stops the test here on a wrong count, since pieces[1] is read next.
    ASSERT_EQ(pieces.size(), 3u);
    // The prefix is 16 characters, so at one byte a character the passage starts at origin 116:
    // the segment's own numbering carries on across the cut.
    EXPECT_EQ(pieces[1].origin.front(), 100u + cp("что называется, ").size());
    std::size_t total = 0;
    for (const auto& p : pieces) {
        EXPECT_EQ(p.origin.size(), p.text.size());
        total += p.text.size();
    }
    // Together the pieces are exactly as long as the sentence, so no byte is dropped at a cut or
    // given to both sides.
    EXPECT_EQ(total, cp("что называется, sui generis 1.").size());
}

// The readings go by spelling, hence "Шакеспеаре" and "Эуропе". The same letters can read
// differently by their neighbours: "c" is "к" in "Nicolas" but "с" in "Cicero", and "ch" is "х" in
// "Bach" but "ш" in "Michel".
TEST(ForeignPassages, ASingleLatinWordReadsAsARussianReaderWouldSayIt) {
    struct Case_ {
        const char* latin;
        const char* russian;
    } cases[] = {
        {"Nicolas", "Николас"},        {"Lembke", "Лембке"},
        {"Schiller", "Шиллер"},        {"Bach", "Бах"},
        {"Michel", "Мишел"},           {"Cicero", "Сисеро"},
        {"Shakespeare", "Шакеспеаре"}, {"Wagner", "Вагнер"},
        {"Europe", "Эуропе"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(utf8(russianReadingOfLatin(c.latin)), c.russian) << c.latin;
}

// Uses the real identifier, and fails rather than skips when its language data is absent. Some
// passages are only two words long, which leaves the guess very little text to go on.
TEST(ForeignPassages, TheIdentifierNamesTheLanguageOfCorpusPassages) {
    LanguageIdentifier id;
    ASSERT_TRUE(id.available()) << "libexttextcat-data is not installed";
    struct Case_ {
        const char* source;
        const char* passage;
        const char* language;
    } cases[] = {
        {"pushkin_pikovaya_dama.txt", "Il parait que monsieur est decidement pour les suivantes.",
         "fr"},
        {"dostoevsky_besy.fb2", "On m'a traite comme un vieux bonnet de coton!", "fr"},
        {"dostoevsky_besy.fb2", "Cher ami", "fr"},
        {"dostoevsky_besy.fb2", "Mein lieber Augustin.", "de"},
        {"dostoevsky_besy.fb2", "Vox populi, vox dei.", "la"},
        {"chekhov_drama_na_okhote.txt", "Humanum est errare", "la"},
        {"chekhov_drama_na_okhote.txt", "terram incognitam", "la"},
        {"dostoevsky_besy.fb2", "Se non e vero.", "it"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(id.guess(c.passage), c.language) << c.passage << " (" << c.source << ")";
}

}  // namespace
}  // namespace vocarta::speech
