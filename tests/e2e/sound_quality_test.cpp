// convert --quality: the preset's line reaches the encoder, and bad values are refused.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_support.h"

namespace vocarta::testing {
namespace {

namespace fs = std::filesystem;

struct FrameHeader {
    int kbps = 0;
    int sampleRate = 0;
    bool mono = false;
};

// The first MPEG audio frame after the ID3v2 tag (layer III only).
FrameHeader firstFrame(const std::string& path) {
    const std::string b = readFile(path);
    std::size_t at = 0;
    if (b.size() >= 10 && b.compare(0, 3, "ID3") == 0) {
        // The tag's size is stored in four bytes of seven bits and leaves out the ten-byte header.
        // Bytes 0, 0, 2, 1 give 2 * 128 + 1 = 257, so the search starts at 267. Without this jump,
        // bytes of a cover picture could pass for a frame.
        at = 10 + ((std::size_t(b[6] & 0x7f) << 21) | (std::size_t(b[7] & 0x7f) << 14) |
                   (std::size_t(b[8] & 0x7f) << 7) | std::size_t(b[9] & 0x7f));
        // The stored size does not count the footer's ten bytes.
        if (b[5] & 0x10) at += 10;  // footer
    }
    for (; at + 4 <= b.size(); ++at) {
        // Plain char may be signed, and 0xff would then compare as -1.
        const auto u = [&](std::size_t i) { return static_cast<unsigned char>(b[at + i]); };
        if (u(0) != 0xff || (u(1) & 0xe0) != 0xe0 || ((u(1) >> 1) & 3) != 1) continue;
        const int version = (u(1) >> 3) & 3;  // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
        const int bitrateIndex = u(2) >> 4, rateIndex = (u(2) >> 2) & 3;
        // Reserved values show a false match, and index 0 states no bitrate. This also guards the
        // lookups below: the bitrate tables end at index 14, the rate rows at index 2.
        if (version == 1 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) continue;
        static const int mpeg1[] = {0,   32,  40,  48,  56,  64,  80, 96,
                                    112, 128, 160, 192, 224, 256, 320};
        static const int mpeg2[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
        // Rows follow the version bits; row 1 is filler, turned away above. In an MPEG-2 frame a
        // third byte of 0x48 has bitrate index 4 and rate index 2: 32 kbit/s at 16000 Hz.
        static const int rates[4][3] = {
            {11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};
        FrameHeader h;
        h.kbps = version == 3 ? mpeg1[bitrateIndex] : mpeg2[bitrateIndex];
        h.sampleRate = rates[version][rateIndex];
        h.mono = (u(3) >> 6) == 3;
        return h;
    }
    // No frame gives zeros and not mono, which fails the checks of the caller.
    return {};
}

TEST(SoundQuality, EachPresetGivesItsBitrate) {
    // The row with no options pins the default to the same result as compact; the last row covers
    // the --name=value spelling.
    struct Case {
        std::vector<std::string> options;
        int kbps;
        int sampleRate;  // the encoder takes 32 kbit/s down to 16 kHz
    } cases[] = {
        {{}, 32, 16000},
        {{"--quality", "compact"}, 32, 16000},
        {{"--quality", "standard"}, 64, 22050},
        {{"--quality=high"}, 96, 22050},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.options));
        TempDir d;
        const std::string book = writeFixtureBook(d.str(), "Звук", 1);
        std::vector<std::string> argv = {cliPath(), "convert",   book,     "--minutes",
                                         "1",       "--no-dict", "--jobs", "1"};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        RunResult r = runCommand(argv, d.str());
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const FrameHeader h = firstFrame(d.file("Звук/0001.mp3"));
        EXPECT_EQ(h.kbps, c.kbps);
        EXPECT_TRUE(h.mono);
        EXPECT_EQ(h.sampleRate, c.sampleRate);
    }
}

TEST(SoundQuality, UnknownPresetOrBothWaysAreUsageErrors) {
    TempDir d;
    const std::string book = writeFixtureBook(d.str(), "Звук", 1);
    struct Case {
        std::vector<std::string> options;
        const char* expected;
    } cases[] = {
        {{"--quality", "best"},
         "--quality: ожидается одно из compact, standard, high, получено «best»"},
        {{"--quality", "high", "--encoder-options", " -V 2 "},
         "--quality и --encoder-options вместе не задаются"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv = {cliPath(), "convert", book};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        RunResult r = runCommand(argv, d.str());
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_NE(r.err.find(c.expected), std::string::npos) << r.err;
        // Both cases share one temporary folder, so a book folder made by the first would fail the
        // second as well.
        EXPECT_FALSE(fs::exists(d.file("Звук"))) << "nothing is prepared";
    }
}

}  // namespace
}  // namespace vocarta::testing
