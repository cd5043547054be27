// The overlap scan of the complex check. The indexed scan is compared with the plain walk over
// every pair, answers included, on random dictionaries.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "dictionary/duplicates.h"
#include "dictionary/overlap_scan.h"
#include "support/dictionary_builder.h"
#include "support/test_support.h"

namespace vd = vocarta::dictionary;
using vocarta::testing::blockUtf8;
using vocarta::testing::cp;
using vocarta::testing::setBlockUtf8;
using vocarta::testing::utf8;
using Lines = std::vector<std::string>;
using vd::OverlapAnswer;

namespace {

// A test's reply to one overlap. The default is Skip, so a value-initialised Answer changes
// nothing; text matters only for the two Replace answers and is stored in the block byte for byte.
struct Answer {
    OverlapAnswer a = OverlapAnswer::Skip;
    std::string text;  // cp1251
};
using Decide = std::function<Answer(const vd::Overlap&)>;

// What one scan did, in order: the overlaps it showed and the count it reported after each first
// entry. Two scans are held equal when both lists match, so order and positions count as much as
// content.
struct Trace {
    std::vector<vd::Overlap> overlaps;
    std::vector<long long> countdown;
};

// The scan as written: every pair, texts read afresh at every step, answers acting on the
// positions as they stand.
Trace referenceScan(vd::Dictionary& d, const Decide& decide) {
    Trace t;
    // Folding maps one byte to one byte, so texts keep their length and matching ignores case.
    const unsigned char* fold = vocarta::text::foldTable();
    auto folded = [&](std::string_view s) {
        std::string r(s);
        // Cyrillic letters in cp1251 lie above 127 and are negative where char is signed; without
        // the cast to unsigned char they would index before the table.
        for (auto& c : r) c = static_cast<char>(fold[static_cast<unsigned char>(c)]);
        return r;
    };
    // A position below zero or past the end reads as an empty text. Deletions in mid-pass can
    // leave p or q past the end, and the walk then simply finds nothing there.
    auto at = [&](int b, long long p) -> std::string {
        return p < 0 ? std::string() : d.block(b).at(static_cast<std::size_t>(p));
    };
    // Block 2 stays out, and the second block starts at the first one, so an entry is also
    // compared with its own block and with itself, but not with a block before it.
    for (int b1 = 3; b1 <= 6; ++b1) {
        // Positions run downwards and are signed, so that the loop can end at -1. Both counts are
        // taken once, at the start of a pass, and are not corrected when an answer removes
        // entries.
        for (long long p = static_cast<long long>(d.block(b1).count()) - 1; p >= 0; --p) {
            for (int b2 = b1; b2 <= 6; ++b2) {
                for (long long q = static_cast<long long>(d.block(b2).count()) - 1; q >= 0; --q) {
                    const std::string e1 = at(b1, p), e2 = at(b2, q);
                    auto r = vd::replacementTextOf(e1);
                    // Without an "=" the whole entry stands in for the replacement text; for the
                    // second entry a missing "=" means no find text and no overlap.
                    const std::string repl(r ? *r : std::string_view(e1));
                    auto f = vd::findTextOf(e2);
                    // The empty replacement must be ruled out here, because an empty find text
                    // would be found in it at position 0. This also passes over a first entry that
                    // reads as empty after a deletion.
                    if (!f || repl.empty()) continue;
                    if (folded(repl).find(folded(*f)) == std::string::npos) continue;
                    vd::Overlap ov{b1, p, e1, b2, q, e2};
                    t.overlaps.push_back(ov);
                    Answer a = decide(ov);
                    switch (a.a) {
                        case OverlapAnswer::DeleteFirst:
                            // p is left alone on purpose: the entry that moves down into this
                            // position serves as the first entry for the rest of the pass. With
                            // entries A, B, C and p = 1, deleting B makes C the first entry for
                            // the remaining q.
                            d.block(b1).removeAt(static_cast<std::size_t>(p));
                            break;
                        case OverlapAnswer::ReplaceFirst:
                            d.block(b1).replaceAt(static_cast<std::size_t>(p), a.text);
                            break;
                        case OverlapAnswer::DeleteSecond:
                            d.block(b2).removeAt(static_cast<std::size_t>(q));
                            break;
                        case OverlapAnswer::ReplaceSecond:
                            d.block(b2).replaceAt(static_cast<std::size_t>(q), a.text);
                            break;
                        case OverlapAnswer::Skip:
                            break;
                        case OverlapAnswer::SkipBlock:
                            // The decrement of q ends the second block at once, while the pass
                            // goes on with the next second block and position 0 as first entry.
                            // After that pass p becomes -1 and the first block is finished, so the
                            // positions between are not visited.
                            p = q = 0;
                            break;
                    }
                }
            }
            // p equals the number of entries still to come in this block, and every entry of the
            // later blocks is added. Counts are read after the answers, so deletions show up here.
            long long left = p;
            for (int b = b1 + 1; b <= 6; ++b) left += static_cast<long long>(d.block(b).count());
            t.countdown.push_back(left);
        }
    }
    return t;
}

Trace indexedScan(vd::Dictionary& d, const Decide& decide) {
    Trace t;
    vd::OverlapScan scan(d);
    // Set before the first next(), which may already pass whole first entries without an overlap;
    // their counts would otherwise be missing from the trace.
    scan.setProgress([&](long long n) { t.countdown.push_back(n); });
    while (auto ov = scan.next()) {
        t.overlaps.push_back(*ov);
        Answer a = decide(*ov);
        auto r = scan.answer(a.a, a.text);
        // Nothing but the answers touches the dictionary in this loop, so the shown entries are
        // still in place and a refusal is an error.
        EXPECT_TRUE(r.applied) << r.message;
    }
    EXPECT_TRUE(scan.done());
    return t;
}

// Gives "block:position «entry»" for both sides, positions from 0, in UTF-8 so that results
// compare with the literals in the tests.
std::string describe(const vd::Overlap& o) {
    return std::to_string(o.firstBlock) + ":" + std::to_string(o.firstPos) + " «" +
           utf8(o.firstEntry) + "» / " + std::to_string(o.secondBlock) + ":" +
           std::to_string(o.secondPos) + " «" + utf8(o.secondEntry) + "»";
}

Lines describeAll(const Trace& t) {
    Lines v;
    for (auto& o : t.overlaps) v.push_back(describe(o));
    return v;
}

Answer skip(const vd::Overlap&) {
    return {};
}

// ---- Described cases ----

TEST(Overlap, CombinationOverlappedByMainBlockInAnyCase) {
    vd::Dictionary d;
    setBlockUtf8(d, 3, {" добрый день= ДО<БРЫЙ дЕНЬ "});
    // Only " день " matches: the "<" inside "ДО<БРЫЙ" keeps " добрый " from being found, and
    // likewise keeps both entries from overlapping themselves.
    setBlockUtf8(d, 5, {" добрый = до<брый ", " день = де<нь "});
    auto t = indexedScan(d, skip);
    ASSERT_EQ(t.overlaps.size(), 1u);
    const auto& o = t.overlaps[0];
    EXPECT_EQ(describe(o), "3:0 « добрый день= ДО<БРЫЙ дЕНЬ » / 5:1 « день = де<нь »");
    EXPECT_EQ(vd::blockName(o.firstBlock), "Словосочетания");
    EXPECT_EQ(vd::blockName(o.secondBlock), "Основной словарь");
}

TEST(Overlap, SecondBlocksNeverComeBeforeTheFirst) {
    vd::Dictionary d;
    setBlockUtf8(d, 4, {"$Иван= Ива<н"});
    setBlockUtf8(d, 5, {" зовут= зову<т Иван"});
    // "зовут" contains both find texts of this block, so overlaps would appear if block 2 were
    // scanned.
    setBlockUtf8(d, 2, {"зовут=зовут", "ут=у<т"});  // glitches take no part
    EXPECT_TRUE(indexedScan(d, skip).overlaps.empty());
}

TEST(Overlap, EntryOverlapsItselfAndEitherDeleteRemovesIt) {
    // First and second entry are the same position here, so both answers must leave the same list.
    for (auto a : {OverlapAnswer::DeleteFirst, OverlapAnswer::DeleteSecond}) {
        vd::Dictionary d;
        setBlockUtf8(d, 6, {"абв=где", "ого=ого<"});
        auto t = indexedScan(d, [&](const vd::Overlap&) { return Answer{a, {}}; });
        ASSERT_EQ(t.overlaps.size(), 1u);
        EXPECT_EQ(describe(t.overlaps[0]), "6:1 «ого=ого<» / 6:1 «ого=ого<»");
        EXPECT_EQ(blockUtf8(d, 6), Lines{"абв=где"});
    }
}

TEST(Overlap, SkipBlockEndsTheSecondBlockAndMovesToPositionZero) {
    vd::Dictionary d;
    // Without the skip, 3:1 would meet "y= y" and 3:0 would meet "x= x" in block 5; neither may
    // appear below.
    setBlockUtf8(d, 3, {"аа бб=x", "вв гг=y", "дд ее=z"});
    setBlockUtf8(d, 4, {"$q=x"});
    setBlockUtf8(d, 5, {"x= x", "y= y", "z= z"});
    setBlockUtf8(d, 6, {"x=x1", "y=y1", "z=z1"});
    std::vector<std::string> seen;
    int n = 0;
    auto t = indexedScan(d, [&](const vd::Overlap&) {
        return Answer{n++ == 0 ? OverlapAnswer::SkipBlock : OverlapAnswer::Skip, {}};
    });
    // 3:2 meets main-block "z" first; the skip moves to 3:0, which then sees only the general
    // rules; then the names block is the first block.
    EXPECT_EQ(
        describeAll(t),
        (Lines{"3:2 «дд ее=z» / 5:2 «z= z»", "3:0 «аа бб=x» / 6:0 «x=x1»",
               "4:0 «$q=x» / 5:0 «x= x»", "4:0 «$q=x» / 6:0 «x=x1»", "5:2 «z= z» / 5:2 «z= z»",
               "5:2 «z= z» / 6:2 «z=z1»", "5:1 «y= y» / 5:1 «y= y»", "5:1 «y= y» / 6:1 «y=y1»",
               "5:0 «x= x» / 5:0 «x= x»", "5:0 «x= x» / 6:0 «x=x1»", "6:2 «z=z1» / 6:2 «z=z1»",
               "6:1 «y=y1» / 6:1 «y=y1»", "6:0 «x=x1» / 6:0 «x=x1»"}));
    EXPECT_EQ(t.countdown.front(), 7);  // after 3:2 was skipped to 0: 0 + 1 + 3 + 3
}

TEST(Overlap, EntriesWithoutEqualsSign) {
    vd::Dictionary d;
    setBlockUtf8(d, 5, {"кот", " котик= кот"});
    // "кот" as first entry offers its whole text; as second entry it has no find text.
    auto t = indexedScan(d, skip);
    // If "кот" counted as a find text, it would be found in the replacement " кот".
    EXPECT_EQ(describeAll(t), Lines{});
    setBlockUtf8(d, 6, {"ко=к"});
    t = indexedScan(d, skip);
    EXPECT_EQ(describeAll(t), (Lines{"5:1 « котик= кот» / 6:0 «ко=к»", "5:0 «кот» / 6:0 «ко=к»"}));
}

TEST(Overlap, EmptyFindTextOccursInEveryNonEmptyReplacement) {
    vd::Dictionary d;
    // "abc=" has an empty replacement and gives nothing, although the empty find text of "=ab"
    // would occur in it too.
    setBlockUtf8(d, 6, {"=ab", "abc="});
    auto t = indexedScan(d, skip);
    EXPECT_EQ(describeAll(t), Lines{"6:0 «=ab» / 6:0 «=ab»"});
}

TEST(Overlap, EmptyBlocksGiveNothingAndTheCountdownEnds) {
    vd::Dictionary d;
    setBlockUtf8(d, 2, {"абв=абв"});
    auto t = indexedScan(d, skip);
    EXPECT_TRUE(t.overlaps.empty());
    // No first entry exists, so the progress callback is not called even once, not even with 0.
    EXPECT_TRUE(t.countdown.empty());
}

TEST(Overlap, CountdownAfterEveryFirstEntry) {
    vd::Dictionary d;
    setBlockUtf8(d, 3, {"aaa=1", "bbb=2"});
    setBlockUtf8(d, 6, {"ccc=3"});
    auto t = indexedScan(d, skip);
    // After 3:1 one entry is left in block 3 and one in block 6, which makes 2; after 3:0 only
    // "ccc=3" is left; after that none.
    EXPECT_EQ(t.countdown, (std::vector<long long>{2, 1, 0}));
}

TEST(Overlap, AnswerWithoutWaitTouchesOnlyTheShownEntries) {
    vd::Dictionary d;
    setBlockUtf8(d, 5, {" аа= бб", " бб= вв", " вв= гг"});
    // A snapshot of positions and texts. It does not follow later changes to the block, and the
    // stored text is what tells whether a position still holds the shown entry.
    const vd::Overlap shown{5, 1, cp(" бб= вв"), 5, 2, cp(" вв= гг")};
    // Still in place: applied.
    auto r = vd::applyAnswerToShown(d, shown, OverlapAnswer::ReplaceSecond, cp(" вв= гг<"));
    EXPECT_TRUE(r.applied);
    EXPECT_EQ(utf8(d.block(5).at(2)), " вв= гг<");
    // After a deletion the first entry's position holds another entry: refused.
    d.block(5).removeAt(0);
    r = vd::applyAnswerToShown(d, shown, OverlapAnswer::DeleteFirst);
    EXPECT_FALSE(r.applied);
    EXPECT_NE(r.message.find("бб= вв"), std::string::npos) << r.message;
    EXPECT_EQ(blockUtf8(d, 5), (Lines{" бб= вв", " вв= гг<"}));
    // Past the end: refused; skips change nothing.
    EXPECT_FALSE(vd::applyAnswerToShown(d, shown, OverlapAnswer::DeleteSecond).applied);
    EXPECT_TRUE(vd::applyAnswerToShown(d, shown, OverlapAnswer::SkipBlock).applied);
    EXPECT_EQ(d.block(5).count(), 2u);
}

TEST(Overlap, ScanRereadsListsChangedFromOutsideDuringAWait) {
    vd::Dictionary d;
    setBlockUtf8(d, 6, {"aa=x", "bb=x", "cc=aabbcc"});
    vd::OverlapScan scan(d);
    auto ov = scan.next();
    ASSERT_TRUE(ov);
    EXPECT_EQ(describe(*ov), "6:2 «cc=aabbcc» / 6:2 «cc=aabbcc»");
    d.block(6).removeAt(1);  // another tool, run during the wait
    // The shown entry moved: a delete answer would hit another text and is refused.
    auto r = scan.answer(OverlapAnswer::DeleteFirst);
    EXPECT_FALSE(r.applied);
    EXPECT_EQ(d.block(6).count(), 2u);
    // Position 2 is now past the end: the rest of its pass finds nothing.
    ov = scan.next();
    ASSERT_TRUE(ov);
    EXPECT_EQ(describe(*ov), "6:1 «cc=aabbcc» / 6:1 «cc=aabbcc»");
    // The overlap before got no answer; next() carries on from it all the same. "bb=x" is gone and
    // no longer shows up.
    ov = scan.next();
    ASSERT_TRUE(ov);
    EXPECT_EQ(describe(*ov), "6:1 «cc=aabbcc» / 6:0 «aa=x»");
}

// ---- Indexed scan == pair-by-pair walk ----

std::string randomText(std::mt19937& rng, int maxLen) {
    // Few letters, two of them in both cases, make matches that depend on folding frequent.
    static const char* alphabet[] = {"а", "б", "А", "Б", " ", "ё"};
    std::string s;
    const int n = static_cast<int>(rng() % static_cast<unsigned>(maxLen + 1));
    for (int k = 0; k < n; ++k) s += cp(alphabet[rng() % 6]);
    return s;
}

std::string randomEntry(std::mt19937& rng) {
    const unsigned r = rng() % 20;
    if (r == 0) return {};
    if (r == 1) return randomText(rng, 4);  // no "="
    // Short find texts against longer replacements make overlaps likely; either side may be empty.
    std::string e = randomText(rng, 3) + "=" + randomText(rng, 7);
    if (r == 2) e += "=" + randomText(rng, 2);
    return e;
}

void randomDictionary(std::mt19937& rng, vd::Dictionary& d) {
    // Block 2 is filled too, so a scan that wrongly read it would differ from the reference. A
    // block may get no entries at all.
    for (int b = 2; b <= 6; ++b) {
        std::vector<std::string> v;
        const int n = static_cast<int>(rng() % 9);
        for (int k = 0; k < n; ++k) v.push_back(randomEntry(rng));
        d.block(b).clear();
        d.block(b).mergeSorted(std::move(v));
    }
}

TEST(OverlapEquivalence, RandomDictionariesWithoutAnswers) {
    std::mt19937 rng(1251);
    for (int round = 0; round < 500; ++round) {
        vd::Dictionary a;
        randomDictionary(rng, a);
        vd::Dictionary b = a;
        auto ref = referenceScan(a, skip);
        auto idx = indexedScan(b, skip);
        ASSERT_EQ(describeAll(idx), describeAll(ref)) << "round " << round;
        ASSERT_EQ(idx.countdown, ref.countdown) << "round " << round;
    }
}

TEST(OverlapEquivalence, RandomDictionariesWithAnswersMidScan) {
    std::mt19937 rng(866);
    std::size_t total = 0;
    for (int round = 0; round < 1500; ++round) {
        vd::Dictionary a;
        randomDictionary(rng, a);
        // Copied before any scan, since the answers change the dictionary they run on.
        vd::Dictionary b = a;
        const unsigned seed = static_cast<unsigned>(rng());
        // Each call builds a decider with its own generator. Equal seeds give both scans the same
        // answers as long as they show the same number of overlaps, so one extra or missing
        // overlap shifts all later answers.
        auto decider = [](unsigned s) {
            return [rng = std::mt19937(s)](const vd::Overlap&) mutable {
                Answer ans;
                switch (rng() % 10) {
                    case 0:
                        ans.a = OverlapAnswer::DeleteFirst;
                        break;
                    case 1:
                        ans.a = OverlapAnswer::DeleteSecond;
                        break;
                    case 2:
                        ans.a = OverlapAnswer::ReplaceFirst;
                        // The new entry is put in place without re-sorting and may be empty or
                        // lack "=", so the indexed scan cannot rely on sorted blocks.
                        ans.text = randomEntry(rng);
                        break;
                    case 3:
                        ans.a = OverlapAnswer::ReplaceSecond;
                        ans.text = randomEntry(rng);
                        break;
                    case 4:
                        ans.a = OverlapAnswer::SkipBlock;
                        break;
                    default:
                        ans.a = OverlapAnswer::Skip;
                        break;
                }
                return ans;
            };
        };
        auto ref = referenceScan(a, decider(seed));
        auto idx = indexedScan(b, decider(seed));
        ASSERT_EQ(describeAll(idx), describeAll(ref)) << "round " << round;
        ASSERT_EQ(idx.countdown, ref.countdown) << "round " << round;
        for (int blk = 2; blk <= 6; ++blk) ASSERT_EQ(blockUtf8(b, blk), blockUtf8(a, blk));
        total += ref.overlaps.size();
    }
    EXPECT_GT(total, 10000u);  // the answers really run mid-scan
}

TEST(OverlapEquivalence, MixedCorpusDictionary) {
    VOCARTA_REQUIRE_CORPUS("dict-mixed.dic");
    vd::Dictionary a;
    a.load(vocarta::testing::corpusFile("dict-mixed.dic"), false);
    vd::removeDuplicates(a);
    vd::Dictionary b = a;
    auto ref = referenceScan(a, skip);
    auto idx = indexedScan(b, skip);
    // Two empty traces would also be equal, and the comparison would prove nothing.
    EXPECT_FALSE(ref.overlaps.empty());
    EXPECT_EQ(describeAll(idx), describeAll(ref));
    EXPECT_EQ(idx.countdown, ref.countdown);
}

}  // namespace
