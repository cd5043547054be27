/*
 * Checks line-based file reading and writing and in-place text replacement against real files in
 * temporary folders. Input bytes are written raw and read back line by line, so the expected lists
 * fix how line ends split the text. The writer tests look at the target before and after commit,
 * since that call is what makes atomic output visible.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_support.h"
#include "text/error.h"
#include "text/line_reader.h"
#include "text/line_writer.h"
#include "text/replace.h"

using namespace vocarta::text;
using namespace vocarta::testing;

// Collects lines until next() returns false; an error from opening the file passes through to the
// caller.
static std::vector<std::string> readAll(const std::string& path) {
    LineReader r(path);
    std::vector<std::string> v;
    std::string l;
    while (r.next(l)) v.push_back(l);
    return v;
}

TEST(LineReader, LineEnds) {
    TempDir t;
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\r\n\r\n\r\nb", {"a", "", "", "b"}},
        {"\r\n", {""}},
        // A lone CR ends a line as old Mac files have it.
        {"a\rb\r\n", {"a", "b"}},
        {"x\r", {"x"}},
        {"a\r\rb", {"a", "", "b"}},
        {"a\r\r\nb\n", {"a", "", "b"}},
        // A CR as the last byte of a read buffer: the next buffer tells CR LF from a lone CR.
        {std::string(65535, 'x') + "\r\nb", {std::string(65535, 'x'), "b"}},
        {std::string(65535, 'x') + "\rb", {std::string(65535, 'x'), "b"}},
        {std::string(65535, 'x') + "\r", {std::string(65535, 'x')}},
    };
    // All cases reuse one file name, and the failure message shows just 20 bytes because some
    // inputs exceed 65535.
    for (auto& c : cases) {
        writeFile(t.file("f"), c.bytes);
        EXPECT_EQ(readAll(t.file("f")), c.lines) << c.bytes.substr(0, 20);
    }
}

TEST(LineReader, LongLinesAcrossBuffersAndMissingFile) {
    TempDir t;
    // 300000 bytes is more than four times 65536, so each line has to be joined from several
    // reads. The second one also ends without a line break.
    std::string big(300000, 'x');
    writeFile(t.file("big"), big + "\r\n" + big);
    auto v = readAll(t.file("big"));
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0], big);
    EXPECT_EQ(v[1], big);
    EXPECT_THROW(LineReader(t.file("none")), vocarta::Error);
    // A folder path must be refused by the constructor too, not read as an empty file.
    EXPECT_THROW(LineReader(t.str()), vocarta::Error);
}

TEST(LineWriter, AtomicKeepsOldFileUntilCommit) {
    TempDir t;
    writeFile(t.file("f"), "old");
    {
        LineWriter w(t.file("f"), LineWriter::Mode::Atomic);
        w.writeLine("new");
        EXPECT_EQ(readFile(t.file("f")), "old");
    }  // abandoned
    EXPECT_EQ(readFile(t.file("f")), "old");
    // One directory entry means the abandoned writer left no temporary file beside the target.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(t.path()), {}), 1);
    LineWriter w(t.file("f"), LineWriter::Mode::Atomic);
    w.writeLine("new");
    w.commit();
    // The writer is still in scope here, so commit alone must have put the text in place, not the
    // destructor.
    EXPECT_EQ(readFile(t.file("f")), "new\r\n");
    LineWriter a(t.file("f"), LineWriter::Mode::Append);
    a.writeLine("more");
    a.commit();
    EXPECT_EQ(readFile(t.file("f")), "new\r\nmore\r\n");
    EXPECT_THROW(LineWriter(t.file("no/such/dir/f"), LineWriter::Mode::Atomic), vocarta::Error);
}

TEST(Replace, AllFormsOfReplaceAll) {
    struct Case {
        std::string s, find, repl, sensitive, insensitive;
    } cases[] = {
        {"aaa", "aa", "b", "ba", "ba"},
        {"abcabc", "b", "bb", "abbcabbc", "abbcabbc"},
        {"Ab ab AB", "ab", "x", "Ab x AB", "x x x"},
        {"abc", "", "x", "abc", "abc"},
        {"a  b   c", "  ", " ", "a b  c", "a b  c"},
        {"", "a", "b", "", ""},
    };
    // Matches are taken left to right without overlap, so "aaa" gives "ba", and inserted text is
    // not searched again, or "b" to "bb" would never end. An empty search string changes nothing.
    for (auto& c : cases) {
        std::string s1 = c.s, s2 = c.s;
        replaceAll(s1, c.find, c.repl);
        replaceAllNoCase(s2, c.find, c.repl);
        EXPECT_EQ(s1, c.sensitive) << c.s << " / " << c.find;
        EXPECT_EQ(s2, c.insensitive) << c.s << " / " << c.find;
    }
    std::string ru = cp("ОБЛАКО и облако");
    replaceAllNoCase(ru, cp("облако"), cp("о<блако"));
    EXPECT_EQ(ru, cp("о<блако и о<блако"));
    // Positions count from 1 and 0 means not found: searching from 4 skips the c at 3 and finds
    // the one at 6.
    EXPECT_EQ(instr("abcabc", "c", 4), 6u);
    EXPECT_EQ(instr("abc", "x"), 0u);
    EXPECT_EQ(instr("abc", "a", 1), 1u);
}

TEST(LineWriter, AtomicFileGetsNormalMode) {
    TempDir t;
    LineWriter w(t.file("f"), LineWriter::Mode::Atomic);
    w.writeLine("x");
    w.commit();
    auto perms = std::filesystem::status(t.file("f")).permissions();
    // A file made by mkstemp has mode 0600 and keeps it through a rename, so a committed file must
    // be checked for group access.
    EXPECT_NE(perms & std::filesystem::perms::group_read, std::filesystem::perms::none);
}
