// Duplicate removal and the conflict search on the block lists.
#include <gtest/gtest.h>

#include <random>

#include "dictionary/duplicates.h"
#include "support/dictionary_builder.h"
#include "support/test_support.h"

namespace vd = vocarta::dictionary;
using vocarta::testing::blockUtf8;
using vocarta::testing::cp;
using vocarta::testing::setBlockUtf8;
using Lines = std::vector<std::string>;

namespace {

// One row of the removal table. Entries dropped for being shorter than three letters are missing
// from after but add nothing to repeats, so the two list lengths may differ by more than repeats.
struct RemovalCase {
    const char* name;
    Lines before;
    Lines after;
    int repeats;
};
// A row shows as its name in test names and failure messages.
void PrintTo(const RemovalCase& c, std::ostream* os) {
    *os << c.name;
}

class RemovalTable : public ::testing::TestWithParam<RemovalCase> {};

// Repeats the row for one block at a time, with a new dictionary each time, so the counts in the
// result come from that block alone.
TEST_P(RemovalTable, EveryBlockTheSame) {
    const auto& c = GetParam();
    for (int b = vd::kFirstBlock; b <= vd::kLastBlock; ++b) {
        vd::Dictionary d;
        setBlockUtf8(d, b, c.before);
        auto r = vd::removeDuplicates(d);
        EXPECT_EQ(blockUtf8(d, b), c.after) << "block " << b;
        EXPECT_EQ(r.repeats, c.repeats);
        EXPECT_EQ(r.examined, static_cast<int>(c.before.size()));
        EXPECT_EQ(r.total, c.after.size());
        EXPECT_EQ(r.caption(), "Удалено " + std::to_string(c.repeats) + " повторов");
    }
}

// Row names become part of the test names, so they must be unique and hold only letters, digits
// and underscores. In two_equal_short the last "аб" goes as short first, which leaves the other no
// equal neighbour, and repeats stays 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, RemovalTable,
    ::testing::Values(
        RemovalCase{"two_equal",
                    {" кот= ко<т", " кот= ко<т", " мышь= мы<шь"},
                    {" кот= ко<т", " мышь= мы<шь"},
                    1},
        RemovalCase{"three_equal", {"абв=г", "абв=г", "абв=г"}, {"абв=г"}, 2},
        RemovalCase{"two_equal_short", {"аб", "аб"}, {}, 0},
        RemovalCase{"short_and_empty_before_long", {"", "=", "ab", "абв=где"}, {"абв=где"}, 0},
        RemovalCase{"case_differs", {"Кот=ко<т", "кот=ко<т"}, {"Кот=ко<т", "кот=ко<т"}, 0},
        RemovalCase{"single_long", {"кот=ко<т"}, {"кот=ко<т"}, 0},
        RemovalCase{"single_short", {"к="}, {}, 0},
        // An empty entry left at the end by a write-back is deleted as short, not as a repeat.
        RemovalCase{"empty_last", {"абв=г", ""}, {"абв=г"}, 0},
        RemovalCase{"empty_block", {}, {}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The first and third lines load as the same text, " кот = ко<т ", in blocks 5 and 2, and neither
// counts as a repeat of the other.
TEST(Duplicates, BlocksAreNeverComparedAndDicItemStays) {
    vd::Dictionary d;
    d.loadLines({cp("кот=ко<т"), cp("$Кот=Ко<т"), cp("!кот=ко<т")}, false);
    const int pairs = d.dicItem();
    setBlockUtf8(d, 6, {"кот=ко<т"});
    auto r = vd::removeDuplicates(d);
    EXPECT_EQ(r.repeats, 0);
    EXPECT_EQ(r.examined, 4);
    EXPECT_EQ(r.total, 4u);
    EXPECT_EQ(d.dicItem(), pairs);  // the examined count is kept apart
    auto again = vd::removeDuplicates(d);
    EXPECT_EQ(again.caption(), "Удалено 0 повторов");
}

// The callback gets 0 at the start and then a running count that does not restart at the next
// block. The deleted counts are indexed by block number.
TEST(Duplicates, ProgressCountsEveryExaminedEntry) {
    vd::Dictionary d;
    setBlockUtf8(d, 2, {"абв=1", "абв=1"});
    setBlockUtf8(d, 5, {"где=2"});
    std::vector<int> seen;
    auto r = vd::removeDuplicates(d, [&](int n) { seen.push_back(n); });
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(r.deleted[2], 1);
    EXPECT_EQ(r.deleted[5], 0);
}

// The walk deletes in place, downwards; the one-pass form must give the same lists and counts,
// also on lists that in-place edits left unsorted.
TEST(Duplicates, SameAsDeletingInPlaceOnRandomLists) {
    std::mt19937 rng(7);
    const char* pieces[] = {"", "а", "аб", "абв", "=", "а=б", "абв=г", "Абв=г", "аб=вг"};
    for (int round = 0; round < 400; ++round) {
        Lines in;
        const int n = static_cast<int>(rng() % 9);
        for (int k = 0; k < n; ++k) in.push_back(pieces[rng() % 9]);
        vd::Dictionary d;
        setBlockUtf8(d, 4, in);
        auto r = vd::removeDuplicates(d);

        std::vector<std::string> ref(in);
        int repeats = 0;
        for (std::size_t p = ref.size(); p-- > 0;) {
            // The comparison uses the neighbour as it is now: in "абв=г", "", "абв=г" the empty
            // entry is erased first, so the long ones meet and count as one repeat.
            if (p + 1 < ref.size() && ref[p] == ref[p + 1]) {
                ref.erase(ref.begin() + static_cast<long>(p));
                ++repeats;
            }
            // Length is taken in the single-byte code page, so it counts letters; in UTF-8 "аб"
            // has four bytes and would be kept.
            if (p < ref.size() && cp(ref[p]).size() < 3)
                ref.erase(ref.begin() + static_cast<long>(p));
        }
        EXPECT_EQ(blockUtf8(d, 4), ref);
        EXPECT_EQ(r.repeats, repeats);
    }
}

// One row of the conflict table; position is the zero-based index of the earlier entry of the pair
// and is not checked when block is 0.
struct ConflictCase {
    const char* name;
    std::vector<std::pair<int, Lines>> blocks;
    int block;  // 0: none
    std::size_t position;
};
void PrintTo(const ConflictCase& c, std::ostream* os) {
    *os << c.name;
}

class ConflictTable : public ::testing::TestWithParam<ConflictCase> {};

TEST_P(ConflictTable, Finds) {
    const auto& c = GetParam();
    vd::Dictionary d;
    for (auto& [b, l] : c.blocks) setBlockUtf8(d, b, l);
    auto found = vd::findConflict(d);
    if (c.block == 0) {
        EXPECT_FALSE(found);
        return;
    }
    ASSERT_TRUE(found);
    EXPECT_EQ(found->block, c.block);
    EXPECT_EQ(found->position, c.position);
}

// Entries conflict on an equal find text, even with equal replacements, but not when it has only
// two letters. In nearest_the_end pairs start at 0 and 2 and the later one is expected; in
// glitch_block_first block 2 comes before block 6, whatever the order of filling.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConflictTable,
    ::testing::Values(
        ConflictCase{
            "same_find_other_replacement", {{5, {" аа= а", " кот= ко<т", " кот= кот<"}}}, 5, 1},
        ConflictCase{"find_differs_in_case", {{5, {" Кот= ко<т", " кот= кот<"}}}, 0, 0},
        ConflictCase{"short_find_text", {{6, {"аб=1", "аб=2", "аб=3"}}}, 0, 0},
        ConflictCase{"identical_entries", {{3, {"абв=г", "абв=г"}}}, 3, 0},
        ConflictCase{
            "glitch_block_first", {{6, {"абв=1", "абв=2"}}, {2, {"где=1", "где=2"}}}, 2, 0},
        ConflictCase{
            "nearest_the_end", {{4, {"$абв= 1", "$абв= 2", "$где= 1", "$где= 2", "жзи=1"}}}, 4, 2},
        ConflictCase{"no_equals_sign", {{5, {"кот", "кот", "кот=1"}}}, 0, 0},
        ConflictCase{"whole_text_is_not_a_find_text", {{5, {"кот", "кот=1"}}}, 0, 0},
        ConflictCase{"single_entry", {{5, {"кот=1"}}}, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
