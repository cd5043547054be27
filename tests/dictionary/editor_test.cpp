// The edit rows: neighbourhoods, adding rules, write-back, speaking a row.
#include <gtest/gtest.h>

#include <filesystem>

#include "dictionary/editor.h"
#include "support/dictionary_builder.h"
#include "support/test_support.h"

namespace vd = vocarta::dictionary;
using vocarta::testing::blockUtf8;
using vocarta::testing::cp;
using vocarta::testing::readCp1251Lines;
using vocarta::testing::setBlockUtf8;
using vocarta::testing::TempDir;
using vocarta::testing::utf8;
using Lines = std::vector<std::string>;

namespace {

Lines rowsUtf8(const vd::Editor& ed) {
    Lines v;
    for (auto& r : ed.rows()) v.push_back(utf8(r));
    return v;
}

// Gives "aaa=a" to "jjj=j", so the letter tells the position: "fff=f" stands at 5. The entries are
// sorted, distinct and long enough that the removal inside a write-back leaves them alone.
Lines tenEntries() {
    Lines l;
    for (char c = 'a'; c <= 'j'; ++c) l.push_back(std::string(3, c) + "=" + c);
    return l;
}

TEST(Editor, NeighbourhoodRowsAroundPosition) {
    struct Case {
        std::size_t count, p;
        Lines rows;  // editRow1, editRow2 .. editRow9
    };
    // Row index k shows position p + 4 - k, so the chosen entry sits in the middle and later ones
    // above it. With p = 5, index 0 shows position 9 and index 8 shows position 1; positions
    // outside the list leave their rows empty.
    const Case cases[] = {
        {10, 0, {"eee=e", "ddd=d", "ccc=c", "bbb=b", "aaa=a", "", "", "", ""}},
        {10, 5, {"jjj=j", "iii=i", "hhh=h", "ggg=g", "fff=f", "eee=e", "ddd=d", "ccc=c", "bbb=b"}},
        {3, 2, {"", "", "", "", "ccc=c", "bbb=b", "aaa=a", "", ""}},
    };
    for (auto& c : cases) {
        vd::Dictionary d;
        Lines l = tenEntries();
        l.resize(c.count);
        setBlockUtf8(d, 3, l);
        vd::Editor ed(d);
        EXPECT_FALSE(ed.neighbourhoodShown());
        ed.showNeighbourhood(3, c.p);
        EXPECT_EQ(rowsUtf8(ed), c.rows) << c.count << "/" << c.p;
        EXPECT_EQ(ed.shownBlock(), 3);
        EXPECT_EQ(ed.i(), c.p);
        EXPECT_TRUE(ed.neighbourhoodShown());
    }
}

// Position 1 is one past the single entry of block 5. After both refused calls shownBlock still
// gives 2, its value before anything is shown.
TEST(Editor, ClickOutsideTheListDoesNothing) {
    vd::Dictionary d;
    setBlockUtf8(d, 5, {"aaa=a"});
    vd::Editor ed(d);
    ed.showNeighbourhood(5, 1);
    ed.showNeighbourhood(7, 0);
    EXPECT_FALSE(ed.neighbourhoodShown());
    EXPECT_EQ(ed.shownBlock(), 2);
}

// The log line and the entry differ in blocks 5 and 6: in 5 the entry gains a space before each
// half, in 6 only the log line carries a star.
TEST(Editor, AddRuleEachBlockWithItsLogLine) {
    struct Case {
        int block;
        const char* log;
        const char* entry;
    };
    const Case cases[] = {
        {2, "облако=о<блако", "облако=о<блако"},     {3, "облако=о<блако", "облако=о<блако"},
        {4, "$облако= о<блако", "$облако= о<блако"}, {5, "облако=о<блако", " облако= о<блако"},
        {6, "*облако=о<блако", "облако=о<блако"},
    };
    for (auto& c : cases) {
        TempDir dir;
        vd::Dictionary d;
        d.loadLines({cp("ааа=а<аа"), cp("!ааа=а<аа"), cp("$Ааа=А<аа"), cp("ааа ббб=а"),
                     cp("*ааа*=а<аа"), cp("яяя=я<яя")},
                    false);
        const int pairs = d.dicItem();
        const std::size_t before = d.block(c.block).count();
        vd::Editor ed(d);
        auto r = ed.addRule(c.block, cp("облако"), cp("о<блако"), dir.str());
        EXPECT_TRUE(r.logError.empty()) << r.logError;
        EXPECT_EQ(readCp1251Lines(dir.file("new.dic")), Lines{c.log}) << c.block;
        ASSERT_EQ(d.block(c.block).count(), before + 1);
        EXPECT_EQ(utf8(d.block(c.block).at(r.position)), c.entry);
        EXPECT_EQ(utf8(ed.row(4)), c.entry);
        EXPECT_EQ(ed.shownBlock(), c.block);
        EXPECT_EQ(ed.i(), r.position);
        // The added rule enters its block without raising the pair count left by the load.
        EXPECT_EQ(d.dicItem(), pairs);
        // Sorted place: the entry before it sorts before it.
        if (r.position > 0) {
            EXPECT_EQ(ed.row(5), d.block(c.block).at(r.position - 1));
        }
    }
}

TEST(Editor, AddAppendsToAnExistingLogAndAcceptsEmptyBoxes) {
    TempDir dir;
    vocarta::testing::writeCp1251Lines(dir.file("new.dic"), {"старое=ста<рое"});
    vd::Dictionary d;
    vd::Editor ed(d);
    auto r = ed.addRule(2, "", "", dir.str());
    EXPECT_EQ(r.entry, "=");
    EXPECT_EQ(readCp1251Lines(dir.file("new.dic")), (Lines{"старое=ста<рое", "="}));
    ed.addRule(2, "", "", dir.str());
    EXPECT_EQ(d.block(2).count(), 2u);  // added again, nothing validated
    // The two "=" entries are equal, yet the later one goes first as short and leaves the other no
    // equal neighbour, so no repeat is counted.
    auto rm = ed.removeDuplicates();
    EXPECT_EQ(d.block(2).count(), 0u);  // shorter than 3: deleted, not counted
    EXPECT_EQ(rm.repeats, 0);
}

// A log that cannot be written is reported as text in the result, not thrown, and the entry and
// its rows still appear.
TEST(Editor, LogFailureStillAddsTheRule) {
    TempDir dir;
    // A folder that cannot hold the log, even for root: a plain file stands in its place.
    vocarta::testing::writeFile(dir.file("plain"), "x");
    vd::Dictionary d;
    vd::Editor ed(d);
    auto r = ed.addRule(5, cp("кот"), cp("ко<т"), dir.file("plain"));
    EXPECT_NE(r.logError.find("new.dic"), std::string::npos) << r.logError;
    EXPECT_EQ(blockUtf8(d, 5), Lines{" кот= ко<т"});
    EXPECT_TRUE(ed.neighbourhoodShown());
}

// A write-back saves the rows, removes repeats and short entries, then searches for conflicts;
// when none is found the rows are emptied and the neighbourhood ends. The new text stays at
// position 5, between "eee=e" and "ggg=g".
TEST(Editor, WriteBackCorrectsInPlaceWithoutResorting) {
    vd::Dictionary d;
    setBlockUtf8(d, 6, tenEntries());
    vd::Editor ed(d);
    ed.showNeighbourhood(6, 5);
    ed.setRow(4, cp("zzz=исправлено"));  // editRow5
    auto wb = ed.writeBack();
    ASSERT_TRUE(wb.written);
    Lines want = tenEntries();
    want[5] = "zzz=исправлено";
    EXPECT_EQ(blockUtf8(d, 6), want);
    EXPECT_FALSE(wb.conflict);
    EXPECT_EQ(rowsUtf8(ed), Lines(9, ""));
    EXPECT_FALSE(ed.neighbourhoodShown());
}

TEST(Editor, EmptyingARowDeletesThatEntry) {
    vd::Dictionary d;
    setBlockUtf8(d, 6, tenEntries());
    vd::Editor ed(d);
    ed.showNeighbourhood(6, 5);
    // Index 6 is position 5 + 4 - 6 = 3, "ddd=d". The empty text is written there first, and the
    // removal that follows drops it as short, so it is no repeat.
    ed.setRow(6, "");  // editRow7 = p - 2
    auto wb = ed.writeBack();
    Lines want = tenEntries();
    want.erase(want.begin() + 3);
    EXPECT_EQ(blockUtf8(d, 6), want);
    EXPECT_EQ(wb.removal.repeats, 0);
}

TEST(Editor, WriteBackAtTheEdgesWritesOnlyInsideTheList) {
    vd::Dictionary d;
    setBlockUtf8(d, 3, {"aaa=a", "bbb=b"});
    vd::Editor ed(d);
    ed.showNeighbourhood(3, 0);
    // With position 0 chosen in a list of two, index 4 is position 0 and index 3 is position 1.
    // Indexes 0 to 2 fall past the end and 5 to 8 before the start, so their text must go nowhere.
    for (int k = 0; k < vd::kRowCount; ++k)
        if (k != 4 && k != 3) ed.setRow(k, "xxx=x");  // rows outside the list
    ed.writeBack();
    EXPECT_EQ(blockUtf8(d, 3), (Lines{"aaa=a", "bbb=b"}));
}

TEST(Editor, WriteBackThenConflictShowsNextPair) {
    vd::Dictionary d;
    setBlockUtf8(d, 2, {"абв=1", "абв=2"});
    setBlockUtf8(d, 6, {"где=1", "где=2", "жжж=3"});
    vd::Editor ed(d);
    auto c = ed.findConflicts();
    ASSERT_TRUE(c);
    EXPECT_EQ(ed.shownBlock(), 2);
    EXPECT_EQ(rowsUtf8(ed), (Lines{"", "", "", "абв=2", "абв=1", "", "", "", ""}));
    // Index 3 shows position 1, the later entry of the pair. Another find text there settles block
    // 2, so the search inside the write-back moves on to block 6 and shows its pair.
    ed.setRow(3, "абд=2");
    auto wb = ed.writeBack();
    ASSERT_TRUE(wb.conflict);
    EXPECT_EQ(wb.conflict->block, 6);
    EXPECT_EQ(ed.shownBlock(), 6);
    EXPECT_EQ(ed.i(), 0u);
    EXPECT_EQ(rowsUtf8(ed), (Lines{"", "", "жжж=3", "где=2", "где=1", "", "", "", ""}));
    EXPECT_TRUE(ed.neighbourhoodShown());
}

// Every way the neighbourhood ends: a write-back then changes no entry and says so.
TEST(Editor, WriteBackWithoutNeighbourhoodChangesNothing) {
    struct Case {
        const char* name;
        std::function<void(vd::Dictionary&, vd::Editor&)> act;
    };
    const Case cases[] = {
        {"never_shown", [](vd::Dictionary&, vd::Editor&) {}},
        {"after_write_back", [](vd::Dictionary&, vd::Editor& e) { e.writeBack(); }},
        {"conflict_found_nothing", [](vd::Dictionary&, vd::Editor& e) { e.findConflicts(); }},
        {"tester_equals", [](vd::Dictionary&, vd::Editor& e) { e.clearRows(); }},
        {"load",
         [](vd::Dictionary& d, vd::Editor& e) {
             d.loadLines({cp("ааа=б")}, false);
             e.dictionaryLoaded();
         }},
        {"removal_deleted_in_block",
         [](vd::Dictionary& d, vd::Editor& e) {
             d.block(5).replaceAt(0, "");
             e.removeDuplicates();
         }},
        {"removal_elsewhere_in_block",
         [](vd::Dictionary& d, vd::Editor&) {
             // Position 9 is not in the rows, which show 0 to 8, yet deleting it still ends the
             // neighbourhood. The editor is not called here, so it has to notice the change from
             // the dictionary itself.
             d.block(5).replaceAt(9, "");
             vd::removeDuplicates(d);  // not through the editor
         }},
        {"answer_deleted_in_block", [](vd::Dictionary& d, vd::Editor&) { d.block(5).removeAt(0); }},
        {"replaced_under_rows",
         [](vd::Dictionary& d, vd::Editor&) { d.block(5).replaceAt(4, "новая=н"); }},
    };
    for (auto& c : cases) {
        vd::Dictionary d;
        setBlockUtf8(d, 5, tenEntries());
        vd::Editor ed(d);
        if (std::string(c.name) != "never_shown") ed.showNeighbourhood(5, 4);
        c.act(d, ed);
        // The rows are filled after the act, so a write-back that wrongly went ahead would change
        // shown entries and fail the comparison with before.
        for (int k = 0; k < vd::kRowCount; ++k) ed.setRow(k, "");
        ed.setRow(4, cp("чужое=ч"));
        const Lines before = blockUtf8(d, 5);
        auto wb = ed.writeBack();
        EXPECT_FALSE(wb.written) << c.name;
        EXPECT_FALSE(wb.message.empty()) << c.name;
        EXPECT_EQ(blockUtf8(d, 5), before) << c.name;
        EXPECT_EQ(utf8(ed.row(4)), "чужое=ч") << c.name;  // the user's text is kept
    }
}

TEST(Editor, ChangesElsewhereKeepTheNeighbourhood) {
    vd::Dictionary d;
    setBlockUtf8(d, 5, tenEntries());
    setBlockUtf8(d, 3, {"aaa=a", "aaa=a"});
    vd::Editor ed(d);
    // The rows show positions 0 to 8. A deletion in block 3 and a replacement at position 9 leave
    // those entries and their places as they were, so index 4 still writes to position 4.
    ed.showNeighbourhood(5, 4);
    ed.removeDuplicates();                 // deletes in block 3 only
    d.block(5).replaceAt(9, "jjj=новое");  // in place, away from the rows
    EXPECT_TRUE(ed.neighbourhoodShown());
    ed.setRow(4, "eee=E");
    EXPECT_TRUE(ed.writeBack().written);
    EXPECT_EQ(utf8(d.block(5).at(4)), "eee=E");
}

// Only the first "=" splits, so a later one is part of the spoken text, as is a space after the
// first. An entry ending in "=" gives an empty text, while one without "=" gives no value.
TEST(Editor, SpokenTextIsAfterTheFirstEquals) {
    EXPECT_EQ(vd::Editor::spokenText(" кот= ко<т=ик"), std::optional<std::string>(" ко<т=ик"));
    EXPECT_EQ(vd::Editor::spokenText("кот="), std::optional<std::string>(""));
    EXPECT_FALSE(vd::Editor::spokenText("кот"));
    EXPECT_FALSE(vd::Editor::spokenText(""));
}

}  // namespace
