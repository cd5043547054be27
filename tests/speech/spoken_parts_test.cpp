// A long sentence goes to the model in parts (its memory grows with the sound of one call):
// cut after a clause mark where one fits, else between words, else at the limit; nothing
// lost, nothing doubled, no part over the limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "speech/phoneme_ids.h"

namespace vocarta::speech {
namespace {

// "ab cd, ef" -> {"a","b"," ","c","d",","," ","e","f"}
std::vector<std::string> phonemes(const std::string& s) {
    std::vector<std::string> out;
    for (char c : s) out.emplace_back(1, c);
    return out;
}

std::vector<std::string> joined(const std::vector<std::vector<std::string>>& parts) {
    std::vector<std::string> out;
    for (const auto& p : parts) {
        std::string s;
        for (const auto& ph : p) s += ph;
        out.push_back(s);
    }
    return out;
}

TEST(SpokenParts, CutsAfterAClauseMarkElseBetweenWordsElseAtTheLimit) {
    struct Case {
        const char* sentence;
        std::size_t limit;
        std::vector<std::string> parts;
    } cases[] = {
        {"short one.", 20, {"short one."}},
        {"", 5, {""}},
        {"ab cd, ef gh; ij.", 9, {"ab cd, ", "ef gh; ", "ij."}},
        // The last mark that fits wins over a later space.
        {"ab, cd ef gh", 10, {"ab, ", "cd ef gh"}},
        {"abc def ghi jkl", 8, {"abc def ", "ghi jkl"}},
        {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sentence);
        const auto parts = spokenParts(phonemes(c.sentence), c.limit);
        EXPECT_EQ(joined(parts), c.parts);
        for (const auto& p : parts) EXPECT_LE(p.size(), c.limit);
    }
}

TEST(SpokenParts, AVeryLongSentenceStaysWithinTheModelsLimit) {
    std::string sentence;
    for (int i = 0; i < 300; ++i) sentence += i % 7 == 6 ? "word, " : "word ";
    const auto parts = spokenParts(phonemes(sentence));
    std::string back;
    for (const auto& p : joined(parts)) back += p;
    EXPECT_EQ(back, sentence);
    EXPECT_GE(parts.size(), sentence.size() / kMaxPhonemesPerCall);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        EXPECT_LE(parts[i].size(), kMaxPhonemesPerCall);
        if (i + 1 == parts.size()) break;  // the rest of the sentence
        EXPECT_EQ(parts[i].end()[-1], " ");
        EXPECT_EQ(parts[i].end()[-2], ",");
    }
}

}  // namespace
}  // namespace vocarta::speech
