// One-letter words as eSpeak NG speaks them: the preposition «к» and the particles «ж»,
// «б», «ль» are sounds run into the next or the previous word, never letter names («ка»,
// «жэ», «бэ», «эль мягкий знак»); the initial «К.», the list item «б)» and letters after a
// one-letter conjunction stay letters.
// Sentences from the corpus books (the book named in each row).
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "speech/espeak_engine.h"
#include "support/test_support.h"

namespace vocarta {
namespace {

using testing::cp;

// The phoneme words of all clauses, in order.
std::vector<std::string> phonemeWords(speech::EspeakEngine& engine, const std::string& utf8) {
    std::vector<std::string> words;
    for (const std::string& clause : engine.phonemes(cp(utf8))) {
        std::istringstream in(clause);
        for (std::string w; in >> w;) words.push_back(w);
    }
    return words;
}

class OneLetterWords : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { s_engine = std::make_unique<speech::EspeakEngine>(); }
    static void TearDownTestSuite() { s_engine.reset(); }
    static std::unique_ptr<speech::EspeakEngine> s_engine;
};
std::unique_ptr<speech::EspeakEngine> OneLetterWords::s_engine;

TEST_F(OneLetterWords, AreSpokenAsTheirSoundBesideTheirWord) {
    struct Case {
        const char* sentence;     // as a chunk has it: marks spaced off
        const char* withoutWord;  // the same without the one-letter word
        std::size_t index;        // the one-letter word's place among the phoneme words
        const char* sound;
    } cases[] = {
        // Chekhov, «Драма на охоте».
        {"я поднялся и пошел к окну .", "я поднялся и пошел окну .", 4, "k"},
        {"Автор питает слабость к эффектам и сильным фразам .",
         "Автор питает слабость эффектам и сильным фразам .", 3, "k"},
        // Voiced before a voiced consonant (Sologub, «Тяжёлые сны»; Pushkin, «Пиковая дама»).
        {"ждут такого же бездушного отношения к делу .",
         "ждут такого же бездушного отношения делу .", 5, "g"},
        {"охоту к дальнейшим преследованиям ?", "охоту дальнейшим преследованиям ?", 1, "g"},
        // A capital at the start of a sentence (Dostoevsky, «Бесы»).
        {"К нему я не пошла .", "нему я не пошла .", 0, "k"},
        // The particles (Chekhov; Sologub; Dostoevsky).
        {"- Где ж это ты почище нашел ?", "- Где это ты почище нашел ?", 1, "Z"},
        {"- Кто б мог ожидать ?", "- Кто мог ожидать ?", 1, "b"},
        // eSpeak's own assimilation takes the softness off before a consonant.
        {"Спьяну что ль написал ?", "Спьяну что написал ?", 2, "l"},
        {"Ведьму ль замуж выдают ?", "Ведьму замуж выдают ?", 1, "l"},
        // eSpeak devoices a particle before a voiceless consonant itself (Sologub).
        {"- Что ж делать , коли кровь .", "- Что делать , коли кровь .", 1, "Z"},
        // At a sentence end (Sologub).
        {"Впрочем , отчего ж !", "Впрочем , отчего !", 2, "Z"},
        {"- Нюточка , если б ты знала !", "- Нюточка , если ты знала !", 2, "p"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got = phonemeWords(*s_engine, c.sentence);
        std::vector<std::string> without = phonemeWords(*s_engine, c.withoutWord);
        ASSERT_GT(got.size(), c.index) << c.sentence;
        EXPECT_EQ(got[c.index], c.sound) << c.sentence;
        got.erase(got.begin() + static_cast<std::ptrdiff_t>(c.index));
        EXPECT_EQ(got, without) << c.sentence;
    }
}

TEST_F(OneLetterWords, PrepositionBeforeAQuoteIsItsSoundToo) {
    // Chekhov, «Драма на охоте»: «мы направились к «красным» лавкам». eSpeak pauses at
    // the quote itself.
    const std::vector<std::string> got =
        phonemeWords(*s_engine, "мы направились к «красным» лавкам");
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[2], "k|_:|_:");
}

TEST_F(OneLetterWords, InitialsAndListLettersStayLetters) {
    // Chekhov, «Драма на охоте»: the letter's signature «Твой А. К.».
    EXPECT_EQ(phonemeWords(*s_engine, "Твой А . К ."),
              (std::vector<std::string>{"t|v|'o|j", "'A", "k|'A"}));
    for (const char* letters : {"пункт б ) и пункт ж )", "а б", "и ж"})
        for (const std::string& w : phonemeWords(*s_engine, letters))
            EXPECT_TRUE(w != "b" && w != "p" && w != "Z" && w != "S") << letters;
}

}  // namespace
}  // namespace vocarta
