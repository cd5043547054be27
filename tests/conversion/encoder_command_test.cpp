/*
 * Checks the two forms of the encoder call and the lookup of the encoder program. The command line
 * is a quoted string, while argv holds the same call as separate words: program, split options,
 * WAV path, MP3 path. Only the options go through word splitting, so paths reach argv unchanged
 * whatever characters they hold.
 */
#include "conversion/encoder_command.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "conversion/job_parameters.h"
#include "support/test_support.h"
#include "text/error.h"

namespace vocarta::conversion {
namespace {

using V = std::vector<std::string>;

TEST(EncoderCommand, SplitsOptionsIntoWords) {
    struct Case {
        std::string options;
        V words;
    };
    // Spaces and tabs separate words, and double quotes group text and join whatever touches them,
    // so --ta="Л. Толстой"x is one word. Empty quotes give an empty word, and an unclosed quote
    // runs to the end. Single quotes, $, ; and backticks are ordinary characters.
    const std::vector<Case> cases = {
        {kDefaultEncoderOptions,
         {"-b32", "-m", "m", "-h", "--scale", "3", "--lowpass", "6", "--strictly-enforce-ISO"}},
        {"", {}},
        {"   ", {}},
        {"--tt \"Война и мир\" -b 64", {"--tt", "Война и мир", "-b", "64"}},
        {"--ta=\"Л. Толстой\"x", {"--ta=Л. Толстойx"}},
        {"a \"\" b", {"a", "", "b"}},
        {"\t-V\t2 \"unclosed tail", {"-V", "2", "unclosed tail"}},
        {"$HOME;`id` 'q'", {"$HOME;`id`", "'q'"}},
    };
    for (const auto& c : cases) EXPECT_EQ(splitEncoderOptions(c.options), c.words) << c.options;
}

TEST(EncoderCommand, LameLineAndArgvForTheDefaultOptions) {
    auto c = encoderCommand("/usr/bin/lame", kDefaultEncoderOptions, "/b/Война/0001.wav",
                            "/b/Война/0001.mp3");
    EXPECT_EQ(c.line,
              "\"/usr/bin/lame\" -b32 -m m -h --scale 3 --lowpass 6 --strictly-enforce-ISO "
              "\"/b/Война/0001.wav\" \"/b/Война/0001.mp3\"");
    V expected = {"/usr/bin/lame",
                  "-b32",
                  "-m",
                  "m",
                  "-h",
                  "--scale",
                  "3",
                  "--lowpass",
                  "6",
                  "--strictly-enforce-ISO",
                  "/b/Война/0001.wav",
                  "/b/Война/0001.mp3"};
    EXPECT_EQ(c.argv, expected);
}

// A hostile title stays one argument each for WAV and MP3.
TEST(EncoderCommand, PathsStayWholeArguments) {
    std::string dir = "/k/\"a\" $(rm -rf x); `b` & c";
    auto c = encoderCommand("/e n/lame", " -b32 ", dir + "/0001.wav", dir + "/0001.mp3");
    // One program, one option and two paths. A path split at its spaces or quotes would raise the
    // count, and the indexes below rely on exactly four.
    ASSERT_EQ(c.argv.size(), 4u);
    EXPECT_EQ(c.argv[0], "/e n/lame");
    EXPECT_EQ(c.argv[2], dir + "/0001.wav");
    EXPECT_EQ(c.argv[3], dir + "/0001.mp3");
}

TEST(EncoderCommand, ResolvesTheEncoder) {
    testing::TempDir d;
    std::string script = testing::writeFailingEncoder(d.str());
    EXPECT_EQ(resolveEncoder(script), script);

    std::string plain = d.file("not-executable");
    testing::writeFile(plain, "x");
    EXPECT_THROW(resolveEncoder(plain), Error);
    try {
        resolveEncoder(d.file("missing-lame"));
        FAIL();
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("не найден"), std::string::npos);
    }

    // Default: lame on PATH; none there gives a clear message.
    std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", d.str().c_str(), 1);
    // PATH now names only the temporary folder, which holds no lame; the empty name falls back to
    // searching for that program.
    try {
        resolveEncoder("");
        FAIL() << "found lame in an empty folder";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("lame"), std::string::npos);
    }
    // A bare name is searched for on PATH and comes back with its folder, unlike the full path
    // above, which is returned as given.
    EXPECT_EQ(resolveEncoder("failing-encoder.sh"), d.str() + "/failing-encoder.sh");
    ::setenv("PATH", oldPath.c_str(), 1);
}

}  // namespace
}  // namespace vocarta::conversion
