// Stress marks: every measured example word gives the phonemes eSpeak must speak.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "speech/espeak_engine.h"
#include "support/test_support.h"
#include "text/replace.h"

namespace vocarta {
namespace {

using testing::cp;
using testing::fixture;

struct StressRow {
    std::string word;  // UTF-8, with its mark
    std::string note;
};

std::vector<StressRow> loadRows() {
    std::vector<StressRow> rows;
    std::ifstream in(fixture("stress-examples.tsv"));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        auto a = line.find('\t');
        auto b = line.find('\t', a + 1);
        rows.push_back({line.substr(0, a), line.substr(b + 1)});
    }
    return rows;
}

// The phonemes a row's note names, or empty when it refers to eSpeak's own reading.
std::string expectedIn(const std::string& note) {
    for (const char* lead : {"expected ", "eSpeak's own phonemes ", "marked: ", "rule does: "}) {
        auto at = note.rfind(lead);
        if (at == std::string::npos) continue;
        std::string rest = note.substr(at + std::string(lead).size());
        return rest.substr(0, rest.find_first_of(" ()"));
    }
    return {};
}

// eSpeak shows V# (our encoding of some unstressed V) as it is; the table shows V.
std::string normalised(std::vector<std::string> clauses) {
    std::string all;
    for (const std::string& c : clauses) all += (all.empty() ? "" : " / ") + c;
    return text::replaced(all, "V#", "V");
}

class StressTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { s_engine = std::make_unique<speech::EspeakEngine>(); }
    static void TearDownTestSuite() { s_engine.reset(); }
    static std::unique_ptr<speech::EspeakEngine> s_engine;
};
std::unique_ptr<speech::EspeakEngine> StressTest::s_engine;

TEST_F(StressTest, EveryExampleRowGivesItsPhonemes) {
    std::vector<StressRow> rows = loadRows();
    ASSERT_GT(rows.size(), 150u);
    for (const StressRow& row : rows) {
        // A hyphenated word takes the stresses of its marks only: the test below.
        if (row.word.find('-') != std::string::npos) continue;
        std::string expected = expectedIn(row.note);
        if (expected.empty()) {
            // "same result as W", or eSpeak's own reading of the word without marks.
            std::string reference = text::replaced(row.word, "<", "");
            if (auto at = row.note.find("same result as "); at != std::string::npos)
                reference = row.note.substr(at + 15);
            reference = testing::utf8(text::foldCase(cp(reference)));
            expected = normalised(s_engine->phonemes(cp(text::replaced(reference, "<", ""))));
            if (row.note.find("same result as ") != std::string::npos)
                expected = normalised(s_engine->phonemes(cp(reference)));
        }
        EXPECT_EQ(normalised(s_engine->phonemes(cp(row.word))), expected)
            << row.word << "  (" << row.note << ")";
    }
}

TEST_F(StressTest, MarksNeverSplitAWordAndAreNeverSpoken) {
    // A mark after a consonant, at the end or doubled is dropped: eSpeak's own reading.
    const std::string own = normalised(s_engine->phonemes(cp("замок")));
    for (const char* w : {"зам<ок", "замок<", "з<амок", "<замок", "за<<мок"}) {
        std::string got = normalised(s_engine->phonemes(cp(w)));
        if (std::string(w) == "за<<мок")
            EXPECT_EQ(got, normalised(s_engine->phonemes(cp("за<мок")))) << w;
        else
            EXPECT_EQ(got, own) << w;
    }
    // A lone mark between words says nothing.
    EXPECT_EQ(normalised(s_engine->phonemes(cp("дом < сад"))),
              normalised(s_engine->phonemes(cp("дом сад"))));
}

TEST_F(StressTest, MarkedWordsKeepTheirPlaceInASentence) {
    std::vector<std::string> got = s_engine->phonemes(cp("Старый за<мок, и го<рода вдали."));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(text::replaced(got[0], "V#", "V"), "s|t|'A|r|y|j z|'A|m|V|k");
    EXPECT_NE(got[1].find("g|'o|r|V|d|a#"), std::string::npos) << got[1];
}

TEST_F(StressTest, HyphenatedPartsAreStressedEachOnTheirOwn) {
    EXPECT_EQ(normalised(s_engine->phonemes(cp("се<веро-за<пад"))),
              normalised(s_engine->phonemes(cp("северо-запад"))));
    std::string moved = normalised(s_engine->phonemes(cp("северо-запа<д")));
    EXPECT_NE(moved.find("'A|t"), std::string::npos) << moved;
}

TEST_F(StressTest, AMarkInOnePartOfAHyphenatedWordLeavesTheOtherPartsUnstressed) {
    struct Row {
        const char* word;
        const char* stressed;  // the one stressed vowel with what stands before it
    };
    for (const Row& r :
         {Row{"кто<-то", "t|'o"}, Row{"кто-то<", "t|'"}, Row{"по-ру<сски", "r|'u"},
          Row{"из-за<", "z|'A"}, Row{"Санкт-Петербу<рг", "b|'u"}, Row{"ска<жи-ка", "k|'A"},
          Row{"северо-запа<д", "p|'A"}, Row{"се<веро-запад", "s;|'e"}}) {
        std::string got = normalised(s_engine->phonemes(cp(r.word)));
        EXPECT_EQ(std::count(got.begin(), got.end(), '\''), 1) << r.word << ": " << got;
        EXPECT_NE(got.find(r.stressed), std::string::npos) << r.word << ": " << got;
        EXPECT_EQ(got.find(','), std::string::npos) << r.word << ": " << got;
    }
}

}  // namespace
}  // namespace vocarta
