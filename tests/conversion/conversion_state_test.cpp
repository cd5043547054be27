/*
 * Checks the rules a conversion is built on: how many characters a chunk may take, how it is
 * named, and which paths and encoder command follow from that name. ConversionState::nextChunk()
 * needs Dest and bookName set beforehand and derives its other strings from them and the chunk
 * number. The remaining tests cover the form of the destination folder and the titles that are
 * refused.
 */
#include "conversion/conversion_state.h"

#include <gtest/gtest.h>

#include "support/test_support.h"
#include "text/error.h"

using namespace vocarta::conversion;
using namespace vocarta::testing;

// The values follow minutes × speed × 6.48: 1 × 135 × 6.48 = 874.8 and 30 × 190 × 6.48 = 36,936.
TEST(ChunkBudget, Examples) {
    JobParameters p;
    EXPECT_NEAR(chunkBudget(p), 13672.8, 1e-9);
    p.chunkMinutes = 1;
    p.narrationSpeed = p.speechSpeed = p.authorSpeed = 135;
    EXPECT_NEAR(chunkBudget(p), 874.8, 1e-9);
    p.chunkMinutes = 30;
    p.narrationSpeed = p.speechSpeed = p.authorSpeed = 190;
    EXPECT_NEAR(chunkBudget(p), 36936.0, 1e-9);
}

TEST(ChunkName, FourDigitsThenTheFullNumber) {
    struct Case {
        int chunkNumber;
        const char* name;
    } cases[] = {{1, "0001"},      {9, "0009"},      {10, "0010"},      {37, "0037"},
                 {999, "0999"},    {1000, "1000"},   {1234, "1234"},    {9999, "9999"},
                 {10000, "10000"}, {10001, "10001"}, {123456, "123456"}};
    // Four digits are a minimum width, not a limit: cutting 10001 to four would give 0001 again.
    for (auto& c : cases) EXPECT_EQ(chunkName(c.chunkNumber), c.name) << c.chunkNumber;
    // No two chunks of a book share a name.
    EXPECT_NE(chunkName(10001), chunkName(1));
}

TEST(NextChunk, DerivesNamesPathsAndEncoderLine) {
    JobParameters p;
    p.encoderPath = "/opt/my tools/lame";
    ConversionState s;
    s.Dest = "/home/u/Мои книги/";
    s.bookName = "Война";
    RecordingObserver obs;
    s.nextChunk(p, &obs);
    EXPECT_EQ(s.chunkNumber, 1);
    EXPECT_EQ(s.n, "0001");
    EXPECT_EQ(s.w, "/home/u/Мои книги/Война/0001.txt");
    EXPECT_EQ(s.wav, "/home/u/Мои книги/Война/0001.wav");
    EXPECT_EQ(s.mp3, "/home/u/Мои книги/Война/0001.mp3");
    EXPECT_EQ(s.Lame,
              "\"/opt/my tools/lame\" -b32 -m m -h --scale 3 --lowpass 6 --strictly-enforce-ISO "
              "\"/home/u/Мои книги/Война/0001.wav\" \"/home/u/Мои книги/Война/0001.mp3\"");
    EXPECT_EQ(obs.events, (std::vector<std::string>{"chunk: 0001"}));
    EXPECT_EQ(obs.pumps, 1);

    // Options go in exactly as typed: nothing is added around them.
    p.encoderOptions = "-V2";
    p.encoderPath.clear();
    // The number is raised before the names are made, so 36 here gives chunk 37.
    s.chunkNumber = 36;
    s.nextChunk(p);
    EXPECT_EQ(s.n, "0037");
    EXPECT_EQ(
        s.Lame,
        "\"lame\"-V2\"/home/u/Мои книги/Война/0037.wav\" \"/home/u/Мои книги/Война/0037.mp3\"");
}

TEST(Dest, EndsWithOneSlash) {
    EXPECT_EQ(destFromWorkFolder("/tmp/books"), "/tmp/books/");
    EXPECT_EQ(destFromWorkFolder("/tmp/books/"), "/tmp/books/");
    EXPECT_EQ(destFromWorkFolder("/"), "/");
    TempDir t;
    ScopedCwd cwd(t.path());
    // An empty working folder means the current one, hence the change of directory.
    EXPECT_EQ(destFromWorkFolder(""), std::filesystem::current_path().string() + "/");
}

TEST(CheckTitle, RefusesTitlesThatLeaveTheWorkingFolder) {
    for (const char* bad : {"", ".", "..", "/", "../x", "a/b", "/etc", "a//b", "x/"})
        EXPECT_THROW(checkTitle(bad), vocarta::Error) << bad;
    // Dots are refused only when they are the whole title: "..x" and "x.." are ordinary names.
    for (const char* good : {"Война", "..x", "a b", "x..", "Том 1"})
        EXPECT_NO_THROW(checkTitle(good)) << good;
}
