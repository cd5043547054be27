// The chunk bar of a run spoken by the loop's own engine: it follows the engine within a
// chunk, as the window shows it.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <vector>

#include "conversion/chunk_loop.h"
#include "conversion/encoder_command.h"
#include "platform/process_runner_posix.h"
#include "support/chunk_book.h"
#include "support/fake_speech_engine.h"
#include "support/test_support.h"
#include "text/error.h"

namespace vocarta::conversion {
namespace {

TEST(ChunkLoopProgress, TheChunkBarFollowsTheEngineWithinEachChunk) {
    try {
        resolveEncoder("");
    } catch (const Error&) {
        GTEST_SKIP() << "lame is not installed";
    }
    testing::ChunkBook b(3);
    testing::writeCp1251Lines(b.file(2, "txt"), {"Второй фрагмент длиннее первого и третьего."});
    testing::FakeSpeechEngine engine;
    engine.pollsPerText = 12;
    platform::PosixProcessRunner runner;
    testing::RecordingObserver observer;
    ChunkLoop loop(engine, runner, &observer, nullptr);
    JobParameters p;
    p.jobs = 1;
    loop.setParameters(p);
    loop.setResumePath(b.resume);
    // The bar's values under each maximum it was given.
    std::map<std::int64_t, std::vector<std::int64_t>> seen;
    observer.onPump = [&] {
        if (observer.chunkMax > 0) seen[observer.chunkMax].push_back(observer.chunkValue);
    };
    const auto totalOf = [&](int k) {
        return static_cast<std::int64_t>(2 * std::filesystem::file_size(b.file(k, "txt")));
    };
    const std::int64_t shortTotal = totalOf(1), longTotal = totalOf(2);
    ASSERT_NE(shortTotal, longTotal);
    const auto r = loop.run();
    ASSERT_EQ(r.voiced.size(), 3u);
    for (std::int64_t total : {shortTotal, longTotal}) {
        SCOPED_TRACE(total);
        const std::vector<std::int64_t>& values = seen[total];
        // Between its start and its end, not only once the chunk is over.
        std::size_t within = 0;
        for (std::int64_t v : values) {
            within += v > 0 && v < total;
            EXPECT_LE(v, total);
        }
        EXPECT_GE(within, 2u);
    }
    EXPECT_EQ(seen.size(), 2u) << "a maximum that is no chunk's";
}

}  // namespace
}  // namespace vocarta::conversion
