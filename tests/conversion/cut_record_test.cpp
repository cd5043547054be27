/*
 * Checks the record that ties a book folder to one cut: its id, its number of chunks and the book
 * it was made from. The resume file names the same id, so resumeCutMismatch() can tell whether a
 * resume point still fits the folder. bookTitleFor() uses the recorded source to decide whether a
 * folder of that title belongs to the same book or a numbered one is needed.
 */
#include "conversion/cut_record.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_support.h"

using namespace vocarta::conversion;
using namespace vocarta::testing;
namespace fs = std::filesystem;

namespace {

TEST(CutRecord, WrittenWholeAndReadBack) {
    TempDir t;
    const std::string id = newCutId();
    EXPECT_EQ(id.size(), 16u);
    EXPECT_NE(newCutId(), id);
    writeCutRecord(t.str(), {id, 78, "/книги/Повесть. Том 1.txt"});
    auto r = readCutRecord(t.str());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->id, id);
    EXPECT_EQ(r->chunks, 78);
    EXPECT_EQ(r->source, "/книги/Повесть. Том 1.txt");
    // Replaced, never appended to; no temporary left beside it.
    writeCutRecord(t.str(), {"ab", 3, ""});
    // An empty source is accepted; only the id and a positive count are needed to read a record
    // back.
    EXPECT_EQ(readCutRecord(t.str())->chunks, 3);
    int files = 0;
    for (auto& e : fs::directory_iterator(t.path())) (void)e, ++files;
    EXPECT_EQ(files, 1);
}

TEST(CutRecord, AnythingElseIsNoRecord) {
    TempDir t;
    EXPECT_FALSE(readCutRecord(t.str()));
    // In turn: an empty file, no id, no count, a count of zero, a count with a stray letter, which
    // must not pass as 5, and no header line.
    for (const char* bytes : {"", "vocarta-cut 1\r\nchunks 5\r\n", "vocarta-cut 1\r\nid x\r\n",
                              "vocarta-cut 1\r\nid x\r\nchunks 0\r\n",
                              "vocarta-cut 1\r\nid x\r\nchunks 5x\r\n", "id x\r\nchunks 5\r\n"}) {
        writeFile(t.file(kCutRecordName), bytes);
        EXPECT_FALSE(readCutRecord(t.str())) << bytes;
    }
}

TEST(CutRecord, AResumePointBelongsToTheCutItNames) {
    TempDir t;
    const std::string folder = t.str();
    struct Case {
        const char* name;
        int lastChunk;
        std::string cut;
        bool belongs;
    } cases[] = {
        {"its own cut", 10, "c1", true},
        {"another cut", 10, "c0", false},
        {"another cut of another length", 5, "c0", false},
        {"no id, the cut's length", 10, "", true},
        {"no id, another length", 5, "", false},
    };
    writeCutRecord(folder, {"c1", 10, "/b.txt"});
    for (const auto& c : cases) {
        // The id decides whenever the resume point has one, so equal lengths do not excuse another
        // id. The length is compared only when the id is empty.
        const std::string why =
            resumeCutMismatch({1, c.lastChunk, "/w/", "Книга", c.cut}, folder, "Vocarta.tmp");
        EXPECT_EQ(why.empty(), c.belongs) << c.name << ": " << why;
        if (!c.belongs) {
            EXPECT_NE(why.find("convert"), std::string::npos) << why;
        }
    }
    // A folder cut before records were kept: nothing to tell by.
    fs::remove(t.file(kCutRecordName));
    // Accepted although the length and the id would both have failed against the record above.
    EXPECT_EQ(resumeCutMismatch({1, 5, "/w/", "Книга", "c0"}, folder, "Vocarta.tmp"), "");
}

TEST(CutRecord, ABookOfATakenTitleGetsAFolderOfItsOwn) {
    TempDir t;
    const std::string dest = t.str() + "/";
    // Stands in for an earlier preparation: a folder whose record names the given source.
    auto folderFrom = [&](const std::string& name, const std::string& source) {
        fs::create_directories(dest + name);
        writeCutRecord(dest + name, {newCutId(), 1, source});
    };
    EXPECT_EQ(bookTitleFor(dest, "Повесть", "/lib/Том 1.txt"), "Повесть");  // no folder yet
    folderFrom("Повесть", "/lib/Том 1.txt");
    EXPECT_EQ(bookTitleFor(dest, "Повесть", "/lib/Том 1.txt"), "Повесть");
    // Paths are normalised before they are compared, so "/lib/./" is the same book.
    EXPECT_EQ(bookTitleFor(dest, "Повесть", "/lib/./Том 1.txt"), "Повесть");
    EXPECT_EQ(bookTitleFor(dest, "Повесть", "/lib/Том 2.txt"), "Повесть (2)");
    folderFrom("Повесть (2)", "/lib/Том 2.txt");
    // A book prepared again finds its own numbered folder and does not move on to (3).
    EXPECT_EQ(bookTitleFor(dest, "Повесть", "/lib/Том 2.txt"), "Повесть (2)");
    EXPECT_EQ(bookTitleFor(dest, "Повесть", "/lib/Том 3.txt"), "Повесть (3)");
    // A file in the way of a number is passed over; a folder without a record is taken.
    writeFile(dest + "Повесть (3)", "x");
    EXPECT_EQ(bookTitleFor(dest, "Повесть", "/lib/Том 3.txt"), "Повесть (4)");
    fs::create_directories(dest + "Рассказ");
    EXPECT_EQ(bookTitleFor(dest, "Рассказ", "/lib/Рассказ.txt"), "Рассказ");
}

TEST(CutRecord, ResumeFileNamesItsCutOnAFifthLineAndOldFilesStillRead) {
    TempDir t;
    const std::string path = t.file("Vocarta.tmp");
    writeResumeFile({2, 9, "/w/", "Книга", "0123456789abcdef"}, path);
    EXPECT_EQ(readFile(path), cp("2\r\n9\r\n/w/\r\nКнига\r\n0123456789abcdef\r\n"));
    EXPECT_EQ(readResumeFile(path).cut, "0123456789abcdef");
    // The older form has four lines. Its cut reads as empty, the case in which resumeCutMismatch()
    // goes by length.
    writeFile(path, cp("2\r\n9\r\n/w/\r\nКнига\r\n"));
    ResumePoint p = readResumeFile(path);
    EXPECT_EQ(p.lastChunk, 9);
    EXPECT_EQ(p.cut, "");
}

}  // namespace
