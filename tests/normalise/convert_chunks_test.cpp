// A whole conversion: the chunk files stay exactly as the text side writes them whether
// the engine normalises or not; only what is spoken differs.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/audio_analysis.h"
#include "support/test_support.h"

namespace vocarta {
namespace {

using testing::cliPath;
using testing::readFile;
using testing::runCommand;
using testing::TempDir;

struct Converted {
    std::string chunk;  // 0001.txt, bytes
    std::size_t samples = 0;
};

Converted convert(bool normalise) {
    TempDir d;
    testing::writeCp1251Lines(d.file("Книга.txt"),
                              {"Глава XII",
                               "В 1812 г. пришли французы, т. е. армия в 600 тыс. "
                               "человек, и т. д."});
    std::vector<std::string> argv = {cliPath(),    "convert",    d.file("Книга.txt"),
                                     "--keep-txt", "--keep-wav", "--no-dict",
                                     "--jobs",     "1"};
    if (!normalise) argv.push_back("--no-normalise");
    testing::RunResult r = runCommand(argv, d.str());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    Converted c;
    c.chunk = readFile(d.file("Книга/0001.txt"));
    c.samples = testing::readWav(d.file("Книга/0001.wav")).samples.size();
    return c;
}

TEST(ConvertNormalising, ChunkFilesStayAsWrittenAndTheSpeechFollowsTheSwitch) {
    Converted on = convert(true), off = convert(false);
    EXPECT_EQ(on.chunk, off.chunk);
    EXPECT_NE(on.chunk.find("XII"), std::string::npos);
    EXPECT_NE(on.chunk.find("1812"), std::string::npos);
    EXPECT_GT(on.samples, 0u);
    EXPECT_NE(on.samples, off.samples);
}

}  // namespace
}  // namespace vocarta
