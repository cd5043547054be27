// chunkNumberOf: the one rule of what a chunk file is, for every name a folder may hold.
#include <gtest/gtest.h>

#include "conversion/conversion_state.h"

namespace vocarta::conversion {
namespace {

TEST(ChunkNumber, NamesAndTheirChunks) {
    const struct {
        const char* name;
        int chunk;
    } cases[] = {
        {"0001.txt", 1},
        {"0042.wav", 42},
        {"9999.mp3", 9999},
        {"12345.mp3", 12345},
        {"2147483647.txt", 2147483647},
        // Not a chunk's name.
        {"0000.txt", 0},
        {"00012.mp3", 0},  // chunk 12 is 0012
        {"001.txt", 0},
        {"2147483648.mp3", 0},  // beyond an int
        {"99999999999.mp3", 0},
        {"99999999999999999999999.txt", 0},
        {"0001.m3u8", 0},
        {"0001.txt.bak", 0},
        {"0001", 0},
        {"00a1.txt", 0},
        {"-001.txt", 0},
        {"+0001.txt", 0},
        {".0001.txt", 0},
        {"", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(chunkNumberOf(c.name), c.chunk) << c.name;
        EXPECT_EQ(isChunkFileName(c.name), c.chunk > 0) << c.name;
    }
    // Every name chunkName() gives is read back as its chunk.
    for (int k : {1, 9, 10, 999, 1000, 9999, 10000, 123456})
        EXPECT_EQ(chunkNumberOf(chunkName(k) + ".mp3"), k) << k;
}

}  // namespace
}  // namespace vocarta::conversion
