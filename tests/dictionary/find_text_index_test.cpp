// The find-text index against plain substring search, on cases and on random texts.
#include "dictionary/find_text_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "support/test_support.h"
#include "text/cp1251.h"

namespace vd = vocarta::dictionary;
using vocarta::testing::cp;

namespace {

// Ids of the patterns that occur in t, by plain search over the folded texts.
std::vector<std::uint32_t> plainQuery(const std::vector<vd::FindTextIndex::Pattern>& pats,
                                      const std::string& t) {
    std::vector<std::uint32_t> ids;
    if (t.empty()) return ids;
    const std::string ft = vocarta::text::foldCase(t);
    for (const auto& p : pats)
        if (ft.find(vocarta::text::foldCase(p.key)) != std::string::npos) ids.push_back(p.id);
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::vector<std::uint32_t> indexQuery(vd::FindTextIndex& index, const std::string& t) {
    std::vector<std::uint32_t> ids;
    index.query(t, ids);
    std::sort(ids.begin(), ids.end());
    return ids;
}

}  // namespace

TEST(FindTextIndex, Cases) {
    const std::vector<vd::FindTextIndex::Pattern> pats{
        {cp(" кот "), 0}, {cp("от"), 1}, {cp("КОТ"), 2},   {"", 3},
        {cp("т"), 4},     {cp("от"), 5}, {cp("котик"), 6}, {cp("ёж"), 7},
    };
    struct Case {
        const char* text;
        std::vector<std::uint32_t> ids;
    } cases[] = {
        {"", {}},                       // nothing occurs in an empty text
        {"а", {3}},                     // the empty pattern occurs in every other
        {" Кот ", {0, 1, 2, 3, 4, 5}},  // case ignored; equal keys both reported
        {"котик", {1, 2, 3, 4, 5, 6}},  // a pattern inside a longer one
        {"кокот", {1, 2, 3, 4, 5}},     // found after a failed start
        {"тттт", {3, 4}},               // reported once however often it occurs
        {"ЁЖ и еж", {3, 7}},            // Ё folds to ё, which is not е
    };
    vd::FindTextIndex index(pats);
    for (const auto& c : cases) {
        EXPECT_EQ(indexQuery(index, cp(c.text)), c.ids) << c.text;
        EXPECT_EQ(plainQuery(pats, cp(c.text)), c.ids) << c.text;
    }
}

// Few letters, so that patterns share prefixes and suffixes, nest and repeat; many children
// at some nodes; queries one after another on the same index.
TEST(FindTextIndex, RandomPatternsGiveWhatPlainSearchGives) {
    std::mt19937 rng(4711);
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    const std::string small = cp("аАбБ ё"), wide = cp("абвгдеёжзийклмнопрстуф АБВ");
    for (int round = 0; round < 300; ++round) {
        const std::string& alphabet = round % 3 == 0 ? wide : small;
        auto word = [&](std::size_t maxLen) {
            std::string s;
            for (std::size_t k = pick(maxLen + 1); k > 0; --k) s += alphabet[pick(alphabet.size())];
            return s;
        };
        std::vector<vd::FindTextIndex::Pattern> pats;
        for (std::size_t k = 1 + pick(80); k > 0; --k)
            pats.push_back({word(5), static_cast<std::uint32_t>(pats.size())});
        vd::FindTextIndex index(pats);
        for (int q = 0; q < 20; ++q) {
            const std::string t = word(30);
            ASSERT_EQ(indexQuery(index, t), plainQuery(pats, t)) << "round " << round;
        }
    }
}
