// The three corpus books through the normaliser, paragraph by paragraph: how many written
// forms of each kind it changes (printed), and that what they are known to hold is found.
#include <gtest/gtest.h>

#include <iostream>

#include "normalise/normaliser.h"
#include "support/test_support.h"
#include "text/line_reader.h"

namespace vocarta {
namespace {

using normalise::Kind;

normalise::NormaliseCounts countBook(const std::string& name) {
    normalise::NormaliseCounts counts;
    text::LineReader reader(testing::corpusFile(name));
    for (std::string line; reader.next(line);) normalise::normaliseSpeech(line, &counts);
    std::cout << name << ":";
    for (int k = 0; k < normalise::kKindCount; ++k)
        std::cout << " " << normalise::kindName(static_cast<Kind>(k)) << "="
                  << counts[static_cast<Kind>(k)];
    std::cout << "\n";
    return counts;
}

struct Book {
    const char* name;
    const char* file;
    std::vector<Kind> holds;  // kinds the book is known to have
};

class CorpusCounts : public ::testing::TestWithParam<Book> {};

TEST_P(CorpusCounts, FindsTheKindsTheBookHolds) {
    VOCARTA_REQUIRE_CORPUS(GetParam().file);
    normalise::NormaliseCounts counts = countBook(GetParam().file);
    for (Kind k : GetParam().holds) EXPECT_GT(counts[k], 0) << normalise::kindName(k);
}

INSTANTIATE_TEST_SUITE_P(
    Books, CorpusCounts,
    ::testing::Values(Book{"pushkin", "pushkin_pikovaya_dama.txt", {Kind::RomanLine}},
                      Book{"chekhov",
                           "chekhov_drama_na_okhote.txt",
                           {Kind::RomanChapter, Kind::Year, Kind::Ending, Kind::Money,
                            Kind::Preposition, Kind::Abbreviation}},
                      Book{"sologub", "sologub_tyazhelye_sny.txt", {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vocarta
