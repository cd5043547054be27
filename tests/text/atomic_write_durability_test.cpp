// An atomic write reaches the disk before its name does: the temporary file is synced, whole,
// while the old file still stands under the name, so that a power cut after the rename never
// leaves an empty or partial file where a good one was.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/test_support.h"
#include "text/line_writer.h"

namespace atomic_write_durability {
namespace {

// What each sync found: the file the descriptor names, that file's bytes and the target's.
struct Sync {
    std::string file, bytes, target;
};
bool g_watching = false;
std::string g_target;
std::vector<Sync> g_syncs;

void noteSync(int fd) {
    if (!g_watching) return;
    char link[4096];
    const std::string proc = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(proc.c_str(), link, sizeof link - 1);
    if (n <= 0) return;
    const std::string file(link, static_cast<std::size_t>(n));
    g_syncs.push_back(
        {file, vocarta::testing::readFile(file), vocarta::testing::readFile(g_target)});
}

}  // namespace
}  // namespace atomic_write_durability

// The program's syncs pass through here on their way to the C library's.
extern "C" int fsync(int fd) {
    static const auto real = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "fsync"));
    atomic_write_durability::noteSync(fd);
    return real(fd);
}
extern "C" int fdatasync(int fd) {
    static const auto real = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "fdatasync"));
    atomic_write_durability::noteSync(fd);
    return real(fd);
}

namespace atomic_write_durability {
namespace {

TEST(AtomicWriteDurability, TheNewBytesAreSyncedWholeBeforeTheyTakeTheName) {
    vocarta::testing::TempDir t;
    g_target = t.file("Vocarta.tmp");
    vocarta::testing::writeFile(g_target, "old");
    g_syncs.clear();
    g_watching = true;
    {
        vocarta::text::LineWriter w(g_target, vocarta::text::LineWriter::Mode::Atomic);
        w.writeLine(std::string(100000, 'a'));
        w.writeLine("last");
        w.commit();
    }
    g_watching = false;
    const std::string written = std::string(100000, 'a') + "\r\nlast\r\n";
    ASSERT_EQ(vocarta::testing::readFile(g_target), written);
    bool synced = false;
    for (const Sync& s : g_syncs)
        synced = synced || (s.file != g_target && s.bytes == written && s.target == "old");
    EXPECT_TRUE(synced) << g_syncs.size() << " syncs, none of the whole new file under its "
                        << "temporary name while the old one stood";
}

}  // namespace
}  // namespace atomic_write_durability
