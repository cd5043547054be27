// -v, --verbose: the voicing's details on standard error, each encoder's command line and each
// chunk's times, for every chunk and on every path of the chunk loop; nothing of it without.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_support.h"

namespace vocarta::testing {
namespace {

namespace fs = std::filesystem;

// The search resumes one character after the start of a match, so overlapping matches count too:
// "aa" is found twice in "aaa". The text sought must not be empty, or every position would count.
int occurrences(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST(Verbose, EveryChunkShowsItsEncoderLineAndItsTimes) {
    const struct {
        const char* what;
        std::vector<std::string> before, after;  // the command's words around
    } cases[] = {
        {"-v before the command, one job", {"-v"}, {"--jobs", "1"}},
        {"--verbose after it, several jobs", {}, {"--verbose", "--jobs", "3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir d;
        const std::string book = writeFixtureBook(d.str(), "Паром", 2);
        std::vector<std::string> args = {cliPath()};
        args.insert(args.end(), c.before.begin(), c.before.end());
        for (const char* w : {"convert", "--no-dict", "--minutes", "1"}) args.push_back(w);
        args.push_back(book);
        args.insert(args.end(), c.after.begin(), c.after.end());
        RunResult r = runCommand(args, d.str());
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // The expected number comes from the MP3s on disk, so the test does not depend on how the
        // text is split.
        int chunks = 0;
        for (auto& e : fs::directory_iterator(d.file("Паром")))
            chunks += e.path().extension() == ".mp3";
        // Chunk 0002 is looked up by name below, and a single chunk could not show that the
        // details repeat.
        ASSERT_GE(chunks, 2);
        EXPECT_EQ(occurrences(r.err, "Кодировщик фрагмента "), chunks) << r.err;
        EXPECT_NE(r.err.find("Кодировщик фрагмента 0002: \""), std::string::npos) << r.err;
        // The WAV comes directly before the MP3, both in quotes, and the quote after .mp3 closes
        // the full output path.
        EXPECT_NE(r.err.find("0002.wav\" \"" + d.file("Паром") + "/0002.mp3\""), std::string::npos)
            << r.err;
        EXPECT_EQ(occurrences(r.err, " с звука за "), chunks) << r.err;
        EXPECT_TRUE(r.out.find("Кодировщик фрагмента") == std::string::npos) << "stderr only";
    }
}

TEST(Verbose, WithoutItNoDetailsAndTheHelpNamesIt) {
    TempDir d;
    writeCp1251Lines(d.file("Кот.txt"), {"Жил-был кот."});
    // The book is named by a relative path, so the command must run in the temporary folder.
    RunResult r = runCommand({cliPath(), "convert", "Кот.txt", "--no-dict"}, d.str());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The test above finds these same two phrases with the option on, so their absence here means
    // something. The exit code is checked first because a run that failed early would lack them
    // too.
    EXPECT_EQ(r.err.find("Кодировщик фрагмента"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(" с звука за "), std::string::npos) << r.err;
    EXPECT_NE(runCommand({cliPath(), "--help"}).out.find("-v, --verbose"), std::string::npos);
}

}  // namespace
}  // namespace vocarta::testing
