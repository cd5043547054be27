// The block-list order and the block list itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "dictionary/collation.h"
#include "dictionary/dictionary.h"
#include "support/test_support.h"

namespace vd = vocarta::dictionary;
using vocarta::testing::cp;

TEST(Collation, RussianOrderCaseFirstThenBytes) {
    // Each row: a sorts strictly before b.
    const std::pair<const char*, const char*> cases[] = {
        {"а", "б"},
        {"е", "ё"},
        {"ё", "ж"},
        {"Ё", "ж"},
        {"ЕЛЬ", "ёж"},
        {"ель", "Ёж"},
        {"ё ", "я"},
        {"", "а"},
        {"кот", "кот="},
        {"кот", "кота"},
        {" кот", "кот"},
        {"=", "а"},
        {"z", "а"},
        {"Z", "а"},
        {"a", "Z"},
        {"9", "a"},
        {"$Пушкин", "Пушкин"},
        {"<", "а"},
        {"ЯБЛОКО", "яблоко"},  // ties: bytes
        {"Абв", "абв"},
        {"аБв", "абв"},
        {"абв", "абВг"},
        {"Юла", "юлА"},
    };
    for (const auto& [a, b] : cases) {
        const std::string x = cp(a), y = cp(b);
        EXPECT_TRUE(vd::collateLess(x, y)) << a << " < " << b;
        EXPECT_FALSE(vd::collateLess(y, x)) << a << " < " << b;
        EXPECT_LT(vd::collateCompare(x, y), 0);
        EXPECT_GT(vd::collateCompare(y, x), 0);
    }
}

TEST(Collation, StrictTotalOrderOnRandomTexts) {
    // Letters that differ only in case, "е"/"ё", and some signs, so that ties are frequent.
    const std::string alphabet = cp("аАеЕёЁжЖяЯzZ =<$");
    std::mt19937 rng(7);
    std::vector<std::string> v;
    for (int k = 0; k < 3000; ++k) {
        std::string s;
        const int len = static_cast<int>(rng() % 4);
        for (int c = 0; c < len; ++c) s += alphabet[rng() % alphabet.size()];
        v.push_back(s);
    }
    std::sort(v.begin(), v.end(), [](auto& a, auto& b) { return vd::collateLess(a, b); });
    for (std::size_t k = 0; k + 1 < v.size(); ++k) {
        EXPECT_FALSE(vd::collateLess(v[k + 1], v[k]));
        // Equal under the order means identical bytes.
        if (!vd::collateLess(v[k], v[k + 1])) {
            EXPECT_EQ(v[k], v[k + 1]);
        }
        EXPECT_EQ(vd::collateCompare(v[k], v[k + 1]) == 0, v[k] == v[k + 1]);
    }
    // The keyed form agrees with the comparison in round 1.
    for (std::size_t k = 0; k + 1 < v.size(); ++k)
        EXPECT_LE(vd::collationKey(v[k]), vd::collationKey(v[k + 1]));
}

TEST(BlockList, EditOperations) {
    vd::BlockList b;
    const auto g0 = b.generation();
    EXPECT_EQ(b.insertSorted(cp("в=3")), 0u);
    EXPECT_EQ(b.insertSorted(cp("а=2")), 0u);
    EXPECT_EQ(b.insertSorted(cp("б=1")), 1u);
    EXPECT_EQ(b.insertSorted(cp("б=1")), 2u);  // an equal entry stands beside the first
    EXPECT_EQ(b.count(), 4u);
    EXPECT_EQ(b.at(3), cp("в=3"));
    EXPECT_EQ(b.at(4), "");
    EXPECT_EQ(b.at(static_cast<std::size_t>(-1)), "");
    EXPECT_GT(b.generation(), g0);

    auto g = b.generation();
    b.removeAt(4);
    b.replaceAt(9, "x");
    EXPECT_EQ(b.count(), 4u);
    EXPECT_EQ(b.generation(), g);  // outside: nothing at all

    b.replaceAt(0, cp("я=9"));  // in place, no re-sort
    EXPECT_EQ(b.at(0), cp("я=9"));
    b.removeAt(1);
    EXPECT_EQ(b.count(), 3u);
    EXPECT_EQ(b.at(1), cp("б=1"));
    EXPECT_GT(b.generation(), g);
    b.clear();
    EXPECT_EQ(b.count(), 0u);
}

TEST(Dictionary, GenerationFollowsEveryBlockChange) {
    vd::Dictionary d;
    auto g = d.generation();
    d.block(5).insertSorted(cp(" кот= ко<т"));
    EXPECT_NE(d.generation(), g);
    g = d.generation();
    d.loadLines({}, true);
    EXPECT_NE(d.generation(), g);
    g = d.generation();
    d.version = cp("00001");
    EXPECT_EQ(d.generation(), g);
    EXPECT_EQ(d.totalEntries(), 1u);
    EXPECT_EQ(d.dicItem(), 0);  // editing the blocks makes no working pair
    EXPECT_THROW(d.block(1), std::out_of_range);
    EXPECT_THROW(d.block(7), std::out_of_range);
}

// Loads in turn, merged: every block holds what a plain sort of all its entries gives, also
// for entries alike in their first eight and sixteen letters and differing only in case.
TEST(BlockList, LoadsAreSortedAndMergedAsOneSort) {
    std::mt19937 rng(99);
    const std::string stem = cp("переподготовительн"), letters = cp("аАбБёЁеЕ=я<");
    auto entry = [&] {
        std::string s = " " + stem.substr(0, rng() % (stem.size() + 1));
        for (int k = static_cast<int>(rng() % 4); k > 0; --k) s += letters[rng() % letters.size()];
        return s + "=x";
    };
    vd::Dictionary d;
    std::vector<std::string> all;
    for (int load = 0; load < 3; ++load) {
        std::vector<std::string> lines{cp("# Словарь программы Vocarta=ве<рсия словаря< 00001")};
        for (int k = 0; k < 400; ++k) {
            lines.push_back(entry());
            all.push_back(lines.back());
        }
        d.loadLines(lines, load > 0);
        EXPECT_EQ(d.block(vd::kMainBlock).count(), all.size());  // known before any sort
    }
    std::stable_sort(all.begin(), all.end(), [](const std::string& a, const std::string& b) {
        return vd::collateLess(a, b);
    });
    EXPECT_EQ(d.block(vd::kMainBlock).entries(), all);
}
