// One M4B file of a voiced book folder, built by ffmpeg: read back by ffprobe, its chapters
// at the recorded times, its length the MP3s' sum, its tags; a stop leaves the folder as it
// was.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <sstream>

#include "conversion/audio_duration.h"
#include "conversion/cut_record.h"
#include "conversion/m4b_book.h"
#include "platform/process_runner_posix.h"
#include "support/test_support.h"
#include "tagging/chapter_list.h"
#include "tagging/mp3_tags.h"
#include "tagging/playlist.h"

namespace {

namespace fs = std::filesystem;
namespace tg = vocarta::tagging;
namespace conv = vocarta::conversion;
using namespace vocarta::testing;

// Both programs are needed, one to build the file and one to read it back. The && makes the shell
// return an error if either is absent from PATH.
bool haveFfmpeg() {
    return runCommand({"sh", "-c", "command -v ffmpeg && command -v ffprobe"}).exitCode == 0;
}

// A macro because FAIL and GTEST_SKIP return from the function they stand in: inside a helper they
// would leave only the helper and the test would go on. Where corpusRequired() holds, absent tools
// fail the test instead of skipping it.
#define REQUIRE_FFMPEG()                                                         \
    do {                                                                         \
        if (!haveFfmpeg()) {                                                     \
            if (corpusRequired()) FAIL() << "ffmpeg is not installed";           \
            GTEST_SKIP() << "ffmpeg is not installed (scripts/install-deps.sh)"; \
        }                                                                        \
    } while (0)

// Makes a sine tone with sox and encodes it with lame. The ASSERTs end only this helper, so a
// caller carries on after a failure, though the test is already marked as failed. The intermediate
// WAV is removed to leave just the MP3 in the book folder.
void m4bToneMp3(const std::string& path, int seconds, int hz) {
    const std::string wav = path + ".wav";
    auto r = runCommand({"sox", "-n", "-r", "22050", "-c", "1", "-b", "16", wav, "synth",
                         std::to_string(seconds), "sine", std::to_string(hz)});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = runCommand({"lame", "--quiet", "-b32", "-m", "m", wav, path});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    fs::remove(wav);
}

// A voiced book folder of three MP3s of 5 s with four chapters.
fs::path voicedFolder(const TempDir& d) {
    // The folder's name gives the M4B its name, and the file is expected beside the folder, not in
    // it.
    const fs::path folder = d.path() / "Книга";
    fs::create_directory(folder);
    for (int k = 1; k <= 3; ++k)
        m4bToneMp3((folder / tg::chunkFileName(k)).string(), 5, 300 + k * 100);
    // A chapter carries its chunk number and, last, its seconds within that chunk, not within the
    // book. With chunks of about 5 s, "Глава II" at 3.0 in chunk 2 is heard near 8 s and "Глава
    // III" at 0.0 in chunk 3 near 10 s.
    tg::writeChapterList(folder.string(),
                         {vocarta::tagging::makeChapter("Книга", 0, 1, 0, 1000, 0.0),
                          vocarta::tagging::makeChapter("Глава I", 1, 1, 100, 1000, 1.0),
                          vocarta::tagging::makeChapter("Глава II", 1, 2, 600, 1000, 3.0),
                          vocarta::tagging::makeChapter("Глава III", 1, 3, 0, 1000, 0.0)});
    // The title differs from the folder's name on purpose: the tag must come from this record,
    // while the file name comes from the folder.
    writeFile((folder / "Книга.meta.json").string(),
              "{\"title\": \"Книга глав\", \"authors\": [\"Иван Петров\"], \"year\": 1901}");
    return folder;
}

// Maps each relative path to the file's whole content, so comparing two listings shows files
// added, removed or changed. Empty folders do not appear in it.
std::map<std::string, std::string> listing(const fs::path& dir) {
    std::map<std::string, std::string> m;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file())
            m[fs::relative(e.path(), dir).string()] = readFile(e.path().string());
    return m;
}

// A final newline adds no empty element, so the number of lines can be compared with the number of
// chapters.
std::vector<std::string> lines(const std::string& s) {
    std::vector<std::string> v;
    std::stringstream in(s);
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
}

}  // namespace

TEST(M4b, FfprobeReadsItsChaptersLengthAndTags) {
    REQUIRE_FFMPEG();
    TempDir d;
    const fs::path folder = voicedFolder(d);
    auto r = runCommand({cliPath(), "m4b", folder.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    const fs::path m4b = d.path() / "Книга.m4b";
    ASSERT_TRUE(fs::exists(m4b)) << r.out;
    EXPECT_NE(r.out.find("из MP3"), std::string::npos) << r.out;

    // Without the section wrappers the output is plain key=value lines, and a chapter's title and
    // the book's title both arrive as TAG:title.
    auto probe =
        runCommand({"ffprobe", "-v", "error", "-show_entries",
                    "format=duration:format_tags=title,artist,date,genre:chapter=start_time:"
                    "chapter_tags=title",
                    "-of", "default=noprint_wrappers=1", m4b.string()});
    ASSERT_EQ(probe.exitCode, 0) << probe.err;
    std::vector<double> starts;
    std::vector<std::string> titles;
    std::map<std::string, std::string> tags;
    double duration = 0;
    for (const auto& l : lines(probe.out)) {
        const auto eq = l.find('=');
        const std::string key = l.substr(0, eq), value = l.substr(eq + 1);
        if (key == "start_time")
            starts.push_back(std::stod(value));
        else if (key == "duration")
            duration = std::stod(value);
        else if (key == "TAG:title" && starts.size() > titles.size())
            titles.push_back(value);
        else if (key.rfind("TAG:", 0) == 0)
            tags[key.substr(4)] = value;
    }
    double sum = 0;
    for (int k = 1; k <= 3; ++k) sum += tg::mp3Duration((folder / tg::chunkFileName(k)).string());
    // For about 15 s of sound, one percent allows some 0.15 s of difference.
    EXPECT_NEAR(duration, sum, sum * 0.01);
    EXPECT_EQ(titles, (std::vector<std::string>{"Книга", "Глава I", "Глава II", "Глава III"}));
    // Fatal, because the checks below index up to starts[3].
    ASSERT_EQ(starts.size(), 4u);
    // The chunks are measured, not taken as 5 s, since MP3 encoding can pad the sound and the
    // padding would shift every later chapter.
    const double one = tg::mp3Duration((folder / "0001.mp3").string());
    const double two = tg::mp3Duration((folder / "0002.mp3").string());
    EXPECT_NEAR(starts[1], 1.0, 0.05);
    EXPECT_NEAR(starts[2], one + 3.0, 0.05);
    EXPECT_NEAR(starts[3], one + two, 0.05);
    EXPECT_EQ(tags["title"], "Книга глав");
    EXPECT_EQ(tags["artist"], "Иван Петров");
    EXPECT_EQ(tags["date"], "1901");
    EXPECT_EQ(tags["genre"], "Audiobook");
    // Nothing else was left beside it.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(d.path()))
        names.push_back(e.path().filename().string());
    // A directory is walked in no set order, so the names are sorted before comparing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Книга", "Книга.m4b"}));
}

TEST(M4b, AStopLeavesTheFolderAsItWasAndABuildAfterItFinishes) {
    REQUIRE_FFMPEG();
    TempDir d;
    const fs::path folder = voicedFolder(d);
    // Taken of the parent folder, where the M4B would go, so a partial file left there is noticed
    // too.
    const auto before = listing(d.path());
    vocarta::platform::PosixProcessRunner runner;
    std::atomic<bool> stop{false};
    int pumps = 0;
    // Called directly, not through the program, so that the stop comes at a fixed point of the
    // build instead of after a delay. If the callback ran fewer than two times, the flag would
    // stay false and the check of r.stopped would fail.
    const conv::M4bResult r = conv::buildM4b(folder.string(), runner, stop, [&] {
        if (++pumps == 2) stop = true;  // ffmpeg is running
    });
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(listing(d.path()), before);

    // The same flag is passed again, so it must be cleared or the second build would start with a
    // stop already requested.
    stop = false;
    const conv::M4bResult again = conv::buildM4b(folder.string(), runner, stop, {});
    EXPECT_FALSE(again.stopped);
    EXPECT_TRUE(fs::exists(d.path() / "Книга.m4b"));
    EXPECT_EQ(again.plan.chapters.size(), 4u);
}

// Has no REQUIRE_FFMPEG, so the refusal must name the chunk even where ffmpeg is absent. At first
// only 0002 exists, which leaves a gap at the start.
TEST(M4b, AFolderWithAChunkNotVoicedIsRefused) {
    TempDir d;
    const fs::path folder = d.path() / "Книга";
    fs::create_directory(folder);
    m4bToneMp3((folder / "0002.mp3").string(), 1, 440);
    auto r = runCommand({cliPath(), "m4b", folder.string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("0001"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(d.path() / "Книга.m4b"));

    // The book's last chunks not voiced yet: its cut says how many there are.
    m4bToneMp3((folder / "0001.mp3").string(), 1, 440);
    // With 0001 and 0002 present the numbers have no gap, so the MP3s alone cannot show that a
    // third chunk is due.
    conv::writeCutRecord(folder.string(), {conv::newCutId(), 3, ""});
    r = runCommand({cliPath(), "m4b", folder.string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("0003"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(d.path() / "Книга.m4b"));
}

TEST(M4b, ConvertWithM4bBuildsItFromTheKeptWavsAtTheChaptersTimes) {
    REQUIRE_FFMPEG();
    TempDir d;
    const std::string book = writeFixtureBook(d.str(), "Паром");
    auto r = runCommand(
        {cliPath(), "convert", book, "--no-dict", "--minutes", "1", "--keep-wav", "--m4b"},
        d.str());
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_NE(r.out.find("из WAV"), std::string::npos) << r.out;
    const fs::path folder = d.path() / "Паром";
    const auto list = tg::readChapterList(folder.string());
    // An empty list would let the comparisons below pass without checking a single chapter.
    ASSERT_FALSE(list.empty());
    // Where each chapter is heard in the whole book: the chunks before it, then its time.
    std::vector<double> expected;
    for (const auto& c : list) {
        double before = 0;
        // For a chapter in chunk 1 the loop does not run and nothing is added; for one in chunk 3
        // it adds the lengths of 0001.wav and 0002.wav. WAVs are measured because this M4B is
        // built from them.
        for (int k = 1; k < c.chunk; ++k) {
            char n[16];
            std::snprintf(n, sizeof n, "%04d.wav", k);
            before += conv::wavSeconds((folder / n).string());
        }
        // The time is optional, and reading an empty one on the next line would be undefined.
        ASSERT_TRUE(c.seconds);
        expected.push_back(before + *c.seconds);
    }
    // The csv form with p=0 drops the section name, leaving a bare number on each line for
    // std::stod.
    auto probe = runCommand({"ffprobe", "-v", "error", "-show_entries", "chapter=start_time", "-of",
                             "csv=p=0", (d.path() / "Паром.m4b").string()});
    ASSERT_EQ(probe.exitCode, 0) << probe.err;
    const auto got = lines(probe.out);
    ASSERT_EQ(got.size(), expected.size()) << probe.out;
    for (std::size_t i = 1; i < got.size(); ++i)  // ffmpeg starts the first at 0
        EXPECT_NEAR(std::stod(got[i]), expected[i], 0.05) << i;
}

TEST(M4b, TheCoverGoesInAsItsPictureAndOneFfmpegRefusesIsLeftOut) {
    REQUIRE_FFMPEG();
    // Each turn has its own folder, so the M4B of the first cannot pass for the result of the
    // second.
    for (bool good : {true, false}) {
        SCOPED_TRACE(good);
        TempDir d;
        const fs::path folder = voicedFolder(d);
        const std::string cover = (folder / "cover.jpg").string();
        if (good) {
            auto made = runCommand({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                    "color=c=red:s=64x64", "-frames:v", "1", cover});
            ASSERT_EQ(made.exitCode, 0) << made.err;
        } else {
            // The file is there under the cover's name but holds no usable picture, so the build
            // has to cope with a refusal, not merely with a folder that has no cover.
            writeFile(cover, std::string("\xFF\xD8\xFF\xE0", 4) + "no picture after all");
        }
        // Success is required in both turns: a bad cover costs the picture, not the book.
        auto r = runCommand({cliPath(), "m4b", folder.string()});
        ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
        // Said only when the cover is left out.
        EXPECT_EQ(r.err.find("собран без неё") == std::string::npos, good) << r.err;
        auto probe = runCommand({"ffprobe", "-v", "error", "-show_entries",
                                 "stream=codec_type:stream_disposition=attached_pic", "-of",
                                 "default=noprint_wrappers=1", (d.path() / "Книга.m4b").string()});
        ASSERT_EQ(probe.exitCode, 0) << probe.err;
        // The disposition is printed for the sound stream as well, with 0, so the value 1 has to
        // be part of the text searched for.
        EXPECT_EQ(probe.out.find("DISPOSITION:attached_pic=1") != std::string::npos, good)
            << probe.out;
    }
}
