// Chunks announce themselves ("блок N" at the start, "конец блока N" at the end) unless
// prepare is told --no-announce.
#include <gtest/gtest.h>

#include <filesystem>

#include "conversion/conversion_state.h"
#include "support/cli_run.h"
#include "support/test_support.h"

using namespace vocarta::testing;
namespace fs = std::filesystem;

namespace {

// Each line begins with the word the tail count below searches for, and none contains "блок", so
// that word in a chunk comes from an announcement.
std::vector<std::string> longBook() {
    std::vector<std::string> v;
    for (int k = 0; k < 120; ++k)
        v.push_back("Строка номер " + std::to_string(k) + ", в которой есть немного текста.");
    return v;
}

std::string chunkFile(int k) {
    return vocarta::conversion::chunkName(k) + ".txt";
}

bool mentions(const std::vector<std::string>& lines, const std::string& what) {
    for (const auto& l : lines)
        if (l.find(what) != std::string::npos) return true;
    return false;
}

}  // namespace

// Runs prepare afresh for each set of options and checks the chunk files it leaves: how a chunk
// opens, how it ends and whether the announcing word occurs at all.
TEST(ChunkAnnouncement, PrepareAnnouncesChunksUnlessToldNotTo) {
    struct Case {
        std::vector<std::string> options;
        bool announced;
        std::size_t tailLines;  // lines after the book's last line in a chunk that is not last
    } cases[] = {
        {{}, true, 1},
        {{"--no-trim-tails"}, true, 11},
        {{"--no-announce"}, false, 0},
        {{"--no-announce", "--no-trim-tails"}, false, 5},  // the pauses stay, the words go
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.options));
        // A new folder per case, so the chunk loop cannot pick up files of the case before.
        TempDir t;
        ScopedCwd cwd(t.path());
        writeCp1251Lines(t.file("b.txt"), longBook());
        std::vector<std::string> args = {"b.txt", "--minutes", "1", "--no-dict"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        CliRun r = runCli({"prepare"}, args);
        ASSERT_EQ(r.code, 0) << r.err;
        const std::string folder = t.file("b");
        // With three chunks, at least the second goes through both the opening and the ending
        // checks.
        ASSERT_TRUE(fs::exists(folder + "/0003.txt")) << "the book needs several chunks";
        for (int k = 1; fs::exists(folder + "/" + chunkFile(k)); ++k) {
            SCOPED_TRACE(k);
            const auto lines = readCp1251Lines(folder + "/" + chunkFile(k));
            ASSERT_FALSE(lines.empty());
            const std::string n = std::to_string(k);
            const bool last = !fs::exists(folder + "/" + chunkFile(k + 1));
            if (k > 1) {
                // rfind at position 0 tests for a prefix, and comparing the result with announced
                // makes the phrase an error in the cases that forbid it.
                EXPECT_EQ(lines.front().rfind("блок   " + n + ". \\pit=", 0) == 0, c.announced)
                    << lines.front();
                EXPECT_EQ(lines.front().find("\\pit=100\\.\\Spd=136\\") != std::string::npos, true)
                    << "the voice is set either way: " << lines.front();
            }
            if (!last) {
                EXPECT_EQ(lines.back() == "конец блока   " + n + ".", c.announced) << lines.back();
                std::size_t tail = 0;
                // Walks back from the end to the last book line: the closing phrase alone after it
                // counts 1, nothing after it 0.
                for (auto it = lines.rbegin();
                     it != lines.rend() && it->find("Строка") == std::string::npos; ++it)
                    ++tail;
                EXPECT_EQ(tail, c.tailLines);
            }
            // Covers the first chunk's opening and the last one's ending too, which the checks
            // above pass over.
            EXPECT_EQ(mentions(lines, "блок"), c.announced);
        }
    }
}
