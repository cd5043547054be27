// From eSpeak's IPA to a voice model's input ids, as the voices were trained.
#include <gtest/gtest.h>

#include "speech/phoneme_ids.h"
#include "support/test_support.h"

namespace vocarta {
namespace {

using speech::PhonemeClause;
using Ids = std::vector<std::int64_t>;
using Phonemes = std::vector<std::string>;

// Loaded once, on first use, and shared by the tests as const; a test that needs other settings
// changes a copy.
const speech::VoiceConfig& russianVoice() {
    static const speech::VoiceConfig v =
        speech::loadVoiceConfig(testing::fixture("piper/ru_RU-test-medium.onnx.json"));
    return v;
}

TEST(PhonemeIds, StartThenEachPhonemeAndThePaddingThenTheEnd) {
    const auto& v = russianVoice();
    // z=38 a=14 m=25 ˈ=120 o=27 k=23; pad 0, start 1, end 2.
    const speech::PhonemeIds got = speech::phonemeIds(speech::splitPhonemes("zamˈok", v), v);
    // Six phonemes, the stress mark being one of them, give 15 ids: start and padding, six pairs
    // of id and padding, then the end with no padding after it.
    EXPECT_EQ(got.ids, (Ids{1, 0, 38, 0, 14, 0, 25, 0, 120, 0, 27, 0, 23, 0, 2}));
    EXPECT_EQ(got.skipped, 0u);
    EXPECT_EQ(speech::phonemeIds({}, v).ids, (Ids{1, 0, 2}));
}

TEST(PhonemeIds, UnknownPhonemesAreLeftOutAndCounted) {
    const auto& v = russianVoice();
    const speech::PhonemeIds got = speech::phonemeIds(speech::splitPhonemes("aЖbЖ€", v), v);
    // A phoneme left out takes its padding with it, so "a" and "b" stand as if they were
    // neighbours.
    EXPECT_EQ(got.ids, (Ids{1, 0, 14, 0, 15, 0, 2}));
    // Counts occurrences, "Ж" twice and "€" once, while the set of unknown phonemes holds each
    // only once.
    EXPECT_EQ(got.skipped, 3u);
    EXPECT_EQ(got.unknown, (std::set<std::string>{"Ж", "€"}));
}

TEST(PhonemeIds, LettersWithDiacriticsAreTwoPhonemesAndClustersOne) {
    const auto& v = russianVoice();
    // "ç" is in the map (40) but the voices were trained on it decomposed: c + U+0327.
    EXPECT_EQ(speech::splitPhonemes("çã", v), (Phonemes{"c", "\u0327", "a", "\u0303"}));
    // 16 is "c" and 140 the cedilla; the map's own 40 for "ç" must not appear.
    EXPECT_EQ(speech::phonemeIds(speech::splitPhonemes("ç", v), v).ids,
              (Ids{1, 0, 16, 0, 140, 0, 2}));
    // Already decomposed text stays as it is.
    EXPECT_EQ(speech::splitPhonemes("c\u0327", v), (Phonemes{"c", "\u0327"}));

    speech::VoiceConfig clustered = v;
    clustered.vowelClusters = {{"a", "ɪ"}, {"o", "ʊ", "ə"}};
    // A cluster is looked up as one phoneme, so it needs an id of its own under its joined
    // spelling.
    clustered.phonemeIds["aɪ"] = {161};
    clustered.phonemeIds["oʊə"] = {200};
    // The first "oʊ" is followed by "ə" and joins the three-part cluster; the last is not, and as
    // "oʊ" is no listed cluster it falls into two phonemes.
    EXPECT_EQ(speech::splitPhonemes("ˈaɪoʊəoʊ", clustered), (Phonemes{"ˈ", "aɪ", "oʊə", "o", "ʊ"}));
    EXPECT_EQ(speech::phonemeIds(speech::splitPhonemes("aɪoʊə", clustered), clustered).ids,
              (Ids{1, 0, 161, 0, 200, 0, 2}));
}

// Language switches such as "(en)" are dropped. A mark inside a sentence is followed by a space
// and a closing one is not. A mark of 0 adds nothing, and the last clauses form a sentence even
// though none of them ends one.
TEST(PhonemeIds, ClausesMakeSentencesWithTheirMarks) {
    const auto& v = russianVoice();
    const std::vector<PhonemeClause> clauses = {
        {"da", ',', false}, {"(en)nˈo(ru)", '?', true}, {"nʲet", ':', false}, {"ja", 0, false}};
    const auto sentences = speech::sentencePhonemes(clauses, v);
    ASSERT_EQ(sentences.size(), 2u);
    EXPECT_EQ(sentences[0], (Phonemes{"d", "a", ",", " ", "n", "ˈ", "o", "?"}));
    EXPECT_EQ(sentences[1], (Phonemes{"n", "ʲ", "e", "t", ":", " ", "j", "a"}));
    EXPECT_TRUE(speech::sentencePhonemes({}, v).empty());
}

}  // namespace
}  // namespace vocarta
