// Text with our stress marks -> eSpeak's IPA -> a voice model's ids, checked word by word
// against eSpeak NG's own program: its IPA for the same word with the stress in place (the
// plain word where eSpeak stresses it so itself, else eSpeak phoneme input with the stress
// written out), mapped through the voice's JSON file by the test itself.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "speech/espeak_phonemizer.h"
#include "speech/phoneme_ids.h"
#include "support/neural_voice_support.h"
#include "support/test_support.h"
#include "text/cp1251.h"

namespace vocarta {
namespace {

using Ids = std::vector<std::int64_t>;

// The ids of an IPA text as the training did it, from the JSON file alone: start and
// padding, each code point and padding, end. (eSpeak's Russian and English IPA hold no
// precomposed letters.)
Ids referenceIds(const std::string& ipa, const std::string& jsonPath) {
    std::ifstream in(jsonPath);
    const nlohmann::json map = nlohmann::json::parse(in)["phoneme_id_map"];
    Ids ids;
    auto add = [&](const std::string& p, bool pad) {
        for (auto& id : map.at(p)) ids.push_back(id.get<std::int64_t>());
        if (pad) ids.push_back(map.at("_")[0].get<std::int64_t>());
    };
    add("^", true);
    for (std::size_t i = 0; i < ipa.size();) {
        std::size_t n = 1;
        while (i + n < ipa.size() && (static_cast<unsigned char>(ipa[i + n]) & 0xC0) == 0x80) ++n;
        const std::string p = ipa.substr(i, n);
        i += n;
        if (map.contains(p)) add(p, true);
    }
    add("$", false);
    return ids;
}

std::string espeakProgramIpa(const std::string& voice, const std::string& input) {
    const testing::RunResult r =
        testing::runCommand({"espeak-ng", "-q", "--ipa", "-v", voice, input});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::string ipa = r.out;
    while (!ipa.empty() && (ipa.back() == '\n' || ipa.back() == ' ')) ipa.pop_back();
    while (!ipa.empty() && ipa.front() == ' ') ipa.erase(0, 1);
    return ipa;
}

struct Word {
    const char* text;       // UTF-8, "<" after the stressed vowel
    const char* reference;  // what eSpeak's program is given for the same stress
};

class EspeakIpaIds : public ::testing::Test {
  protected:
    void SetUp() override {
        if (testing::runCommand({"espeak-ng", "--version"}).exitCode != 0)
            GTEST_SKIP() << "eSpeak NG's own program (Debian package espeak-ng) is not installed";
    }

    void check(const std::vector<Word>& words, const std::string& json) {
        const speech::VoiceConfig voice = speech::loadVoiceConfig(json);
        speech::EspeakPhonemizer phonemizer;
        for (const Word& w : words) {
            SCOPED_TRACE(w.text);
            const auto sentences = speech::sentencePhonemes(
                phonemizer.phonemize(text::utf8ToCp1251(w.text), voice.espeakVoice), voice);
            ASSERT_EQ(sentences.size(), 1u);
            const speech::PhonemeIds got = speech::phonemeIds(sentences[0], voice);
            EXPECT_EQ(got.skipped, 0u);
            EXPECT_EQ(got.ids,
                      referenceIds(espeakProgramIpa(voice.espeakVoice, w.reference), json));
        }
    }
};

// eSpeak writes an unstressed "о" or "а" right before the stressed vowel as V# (as in its
// own «молоко», mʌɭʌkˈo), so the written-out references do too.
TEST_F(EspeakIpaIds, RussianWordsAreStressedWhereMarked) {
    check({{"за<мок", "[[z|'A|m|V|k]]"},
           {"замо<к", "замок"},
           {"замок", "замок"},
           {"пото<м", "[[p|V#|t|'o|m]]"},
           {"по<том", "потом"},
           {"село<", "[[s;|i|l|'o]]"},
           {"атла<с", "[[a|t|l|'A|s]]"},
           {"ноги<", "[[n|V#|g|;|'I]]"},
           {"со<рока", "[[s|'o|r|V|k|a#]]"},
           {"ма<ма", "мама"},
           {"молоко<", "молоко"}},
          testing::fixture("piper/ru_RU-test-medium.onnx.json"));
}

TEST_F(EspeakIpaIds, EnglishWordsForTheEnglishModel) {
    VOCARTA_REQUIRE_TEST_VOICE(dir);
    // Marks mean nothing to another language's voice: they are dropped.
    check({{"hello", "hello"},
           {"world", "world"},
           {"through", "through"},
           {"reading", "reading"},
           {"cho<ice", "choice"},
           {"pleasure", "pleasure"},
           {"thought", "thought"}},
          dir + "/" + testing::kTestNeuralVoice + ".onnx.json");
}

TEST_F(EspeakIpaIds, MarkedWordsDifferFromEachOther) {
    const speech::VoiceConfig voice =
        speech::loadVoiceConfig(testing::fixture("piper/ru_RU-test-medium.onnx.json"));
    speech::EspeakPhonemizer phonemizer;
    auto ipa = [&](const char* w) {
        const auto clauses = phonemizer.phonemize(text::utf8ToCp1251(w), "ru");
        return clauses.empty() ? std::string() : clauses[0].ipa;
    };
    EXPECT_EQ(ipa("за<мок"), "zˈɑmʌk");
    EXPECT_EQ(ipa("замо<к"), "zamˈok");
}

}  // namespace
}  // namespace vocarta
