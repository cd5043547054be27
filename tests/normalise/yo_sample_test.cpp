// «ё» restored in 200 sentences of the corpus books, judged by hand
// (fixtures/yo-sample.tsv): of the words that have «ё» as read or as restored, at least 95 %
// come out right, missed and wrongly given «ё» counted alike.
#include <gtest/gtest.h>

#include <fstream>

#include "normalise/yo_restoration.h"
#include "settings/reading_data.h"
#include "support/test_support.h"
#include "text/cp1251.h"

namespace vocarta {
namespace {

// Splits at every byte that is not a letter, so differences in spacing and marks never count, only
// the words.
std::vector<std::string> sampleWords(const std::string& cp1251) {
    std::vector<std::string> words;
    std::string w;
    // The added blank closes the last word; without it a text ending in a letter would lose that
    // word.
    for (char c : cp1251 + " ") {
        if (text::isLetter(c)) {
            w += c;
        } else if (!w.empty()) {
            words.push_back(w);
            w.clear();
        }
    }
    return words;
}

// Expects CP1251, where these bytes are «ё» and «Ё»; in UTF-8 the byte B8 also ends «и».
bool hasYo(const std::string& cp1251) {
    return cp1251.find_first_of("\xB8\xA8") != std::string::npos;
}

TEST(YoSample, HandJudgedSentencesAreReadRight) {
    const normalise::YoWords* words = settings::yoWords();
    ASSERT_NE(words, nullptr) << settings::yoWordsPath();
    std::ifstream in(testing::fixture("yo-sample.tsv"));
    int sentences = 0, judged = 0, missed = 0, wrong = 0;
    for (std::string row; std::getline(in, row);) {
        if (row.empty() || row[0] == '#') continue;
        // With no tab at all, a + 1 wraps to 0 and b is npos too, so the one check below covers
        // both tabs.
        const std::size_t a = row.find('\t'), b = row.find('\t', a + 1);
        ASSERT_NE(b, std::string::npos) << row;
        const std::string printed = testing::cp(row.substr(a + 1, b - a - 1));
        const std::string read = testing::cp(row.substr(b + 1));
        const std::vector<std::string> got = sampleWords(words->restore(printed));
        const std::vector<std::string> want = sampleWords(read);
        // Words are paired by index, so unequal counts would misalign them or read past the end.
        ASSERT_EQ(got.size(), want.size()) << row;
        ++sentences;
        for (std::size_t k = 0; k < got.size(); ++k) {
            // Words without «ё» on either side would only inflate the share.
            if (!hasYo(got[k]) && !hasYo(want[k])) continue;
            ++judged;
            // A mismatch where both sides have «ё» counts as wrong, not missed.
            if (got[k] == want[k]) continue;
            (hasYo(want[k]) && !hasYo(got[k]) ? missed : wrong)++;
            std::printf("not as judged: «%s» for «%s» in: %s\n", testing::utf8(got[k]).c_str(),
                        testing::utf8(want[k]).c_str(), row.substr(b + 1).c_str());
        }
    }
    EXPECT_EQ(sentences, 200);
    // With 400 judged, 12 missed and 6 wrong this gives 0.955, a pass; with none judged, 0 fails
    // the test.
    const double right = judged ? 1.0 - double(missed + wrong) / judged : 0;
    std::printf(
        "«ё»: %d words judged in %d sentences, %d missed, %d given wrongly: %.1f %% right\n",
        judged, sentences, missed, wrong, 100 * right);
    EXPECT_GE(right, 0.95);
}

}  // namespace
}  // namespace vocarta
