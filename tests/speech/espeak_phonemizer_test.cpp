// eSpeak's IPA clause by clause, each with the mark that ended it: the voice models were
// trained with the mark kept as a phoneme, and a sentence is spoken at a time.
#include <gtest/gtest.h>

#include "speech/espeak_phonemizer.h"
#include "support/test_support.h"
#include "text/cp1251.h"
#include "text/error.h"

namespace vocarta {
namespace {

TEST(EspeakClauseMark, TheMarkBeforeTheNextClausesFirstCharacter) {
    struct Case {
        const char* consumed;
        bool last;
        char mark;
        bool ends;
    } cases[] = {
        {"Hello world, t", false, ',', false},
        {"his is a test. A", false, '.', true},
        {"а?! Н", false, '?', true},
        {"ет... н", false, '.', true},
        {"у; а", false, ';', false},
        {": б", false, ':', false},
        {" — в", false, 0, false},
        {"Да!» с", false, '!', true},
        {"мама мыла раму…  Д", false, '.', true},
        {"kay", true, 0, false},
        {"kay.", true, '.', true},
        {"за[[z|'A|m|V|k]], М", false, ',', false},
        {"[[z|V|m|'o|k]]", true, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.consumed);
        const speech::PhonemeClause got = speech::clauseMark(c.consumed, c.last);
        EXPECT_EQ(got.mark, c.mark);
        EXPECT_EQ(got.endsSentence, c.ends);
    }
}

TEST(EspeakPhonemizer, GivesEachClauseItsMark) {
    speech::EspeakPhonemizer phonemizer;
    const auto clauses =
        phonemizer.phonemize(text::utf8ToCp1251("Мама мыла раму, а па<па спал. Где кот?"), "ru");
    ASSERT_EQ(clauses.size(), 3u);
    EXPECT_EQ(clauses[0].ipa, "mˈɑma mˈyɭa rˈɑmu");
    EXPECT_EQ(clauses[0].mark, ',');
    EXPECT_FALSE(clauses[0].endsSentence);
    EXPECT_EQ(clauses[1].mark, '.');
    EXPECT_TRUE(clauses[1].endsSentence);
    EXPECT_EQ(clauses[2].mark, '?');
    EXPECT_THROW(phonemizer.ipaClauses("x", "no-such-voice"), Error);
    EXPECT_FALSE(phonemizer.ipaClauses("hello", "en").empty());  // usable after the refusal
}

}  // namespace
}  // namespace vocarta
