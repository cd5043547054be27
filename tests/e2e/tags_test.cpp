// The CLI end to end: a converted book's MP3s carry their tags and cover, its playlist lists
// them all, and `tag` gives an untagged folder the same.
#include <gtest/gtest.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

#include <cmath>
#include <filesystem>
#include <map>

#include "conversion/audio_duration.h"
#include "conversion/resume_file.h"
#include "support/test_support.h"
#include "tagging/chapter_list.h"

namespace vocarta::testing {
namespace {

namespace fs = std::filesystem;

using Tags = std::map<std::string, std::string>;

// The ID3v2 frames by id; the cover as its mime type and bytes.
Tags readTags(const std::string& path) {
    Tags m;
    TagLib::MPEG::File f(path.c_str(), false);
    if (!f.hasID3v2Tag()) return m;
    m["version"] = std::to_string(f.ID3v2Tag()->header()->majorVersion());
    for (auto* frame : f.ID3v2Tag()->frameList()) {
        const std::string id(frame->frameID().data(), frame->frameID().size());
        if (auto* pic = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame))
            m[id] = pic->mimeType().to8Bit(true) + ":" +
                    std::string(pic->picture().data(), pic->picture().size());
        else
            m[id] = frame->toString().to8Bit(true);
    }
    return m;
}

std::string chunk(const std::string& folder, int k) {
    char n[16];
    std::snprintf(n, sizeof n, "/%04d.mp3", k);
    return folder + n;
}

const std::string kJpeg = std::string("\xFF\xD8\xFF\xE0", 4) + std::string(500, 'j');

class TaggedBook : public ::testing::Test {
  protected:
    // «Паром» converted in short chunks, with the e-book import's metadata and cover beside it.
    void SetUp() override {
        writeFile(d.file("Паром.txt"), readFile(fixture("convert_book.txt")));
        writeFile(d.file("Паром.jpg"), kJpeg);
        writeFile(d.file("Паром.meta.json"),
                  R"({"title":"Паром на рассвете","authors":["Иван Петров"],"year":"1901",)"
                  R"("cover":"Паром.jpg"})");
        auto r = runCommand(
            {cliPath(), "convert", d.file("Паром.txt"), "--minutes", "1", "--speed", "135,135,135"},
            d.str());
        ASSERT_EQ(r.exitCode, 0) << r.err;
        last = conversion::readResumeFile(d.file("Vocarta.tmp")).lastChunk;
        ASSERT_GE(last, 2);
    }
    // The fixture's two chapters, «Глава первая» and «Глава вторая»: a chunk is titled by
    // the first that begins in it, else by the one it goes on with.
    std::string expectedTitle(int k) {
        std::string begins, goesOn;
        for (const auto& c : tagging::readChapterList(folder)) {
            if (c.chunk == k && begins.empty()) begins = c.title;
            if (c.chunk < k) goesOn = c.title;
        }
        if (!begins.empty()) return std::to_string(k) + ". " + begins;
        return std::to_string(k) + ". " + goesOn + " (продолжение)";
    }
    void expectTagged() {
        for (int k = 1; k <= last; ++k) {
            SCOPED_TRACE(k);
            Tags t = readTags(chunk(folder, k));
            EXPECT_EQ(t["version"], "4");
            EXPECT_EQ(t["TALB"], "Паром на рассвете");
            EXPECT_EQ(t["TIT2"], expectedTitle(k));
            EXPECT_EQ(t["TRCK"], std::to_string(k) + "/" + std::to_string(last));
            EXPECT_EQ(t["TPE1"], "Иван Петров");
            EXPECT_EQ(t["TPE2"], "Иван Петров");
            EXPECT_EQ(t["TCON"], "Audiobook");
            EXPECT_EQ(t["TDRC"], "1901");
            EXPECT_EQ(t["APIC"], "image/jpeg:" + kJpeg);
        }
    }
    // Every MP3 in order with its whole seconds, as the chunk list of the run has them.
    void expectPlaylist() {
        std::string expected = "#EXTM3U\n";
        for (int k = 1; k <= last; ++k) {
            long sec = std::lround(conversion::mp3Seconds(chunk(folder, k)));
            ASSERT_GT(sec, 0);
            char n[16];
            std::snprintf(n, sizeof n, "%04d.mp3", k);
            expected += "#EXTINF:" + std::to_string(sec) + "," + expectedTitle(k) + "\n" + n + "\n";
        }
        EXPECT_EQ(readFile(folder + "/Паром.m3u8"), expected);
    }

    TempDir d;
    std::string folder = d.file("Паром");
    int last = 0;
};

TEST_F(TaggedBook, EveryMp3IsTaggedAndThePlaylistListsThemAll) {
    expectTagged();
    expectPlaylist();
}

TEST_F(TaggedBook, TagGivesAnUntaggedFolderTheSameTagsAndPlaylist) {
    std::map<int, Tags> before;
    for (int k = 1; k <= last; ++k) {
        before[k] = readTags(chunk(folder, k));
        TagLib::MPEG::File f(chunk(folder, k).c_str(), false);
        ASSERT_TRUE(f.strip());
        ASSERT_TRUE(readTags(chunk(folder, k)).empty());
    }
    const std::string playlist = readFile(folder + "/Паром.m3u8");
    fs::remove(folder + "/Паром.m3u8");
    // The library copy is gone: what the folder kept is enough.
    for (const char* f : {"Паром.txt", "Паром.meta.json", "Паром.jpg"}) fs::remove(d.file(f));

    auto r = runCommand({cliPath(), "tag", folder});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (int k = 1; k <= last; ++k) EXPECT_EQ(readTags(chunk(folder, k)), before[k]) << k;
    EXPECT_EQ(readFile(folder + "/Паром.m3u8"), playlist);
    EXPECT_NE(r.out.find("Теги записаны в MP3-файлов: " + std::to_string(last)), std::string::npos)
        << r.out;
}

TEST_F(TaggedBook, ContinueRewritesThePlaylistForTheChunksThatExist) {
    // The last chunk is to be voiced again; until then the playlist lacks it.
    fs::remove(chunk(folder, last));
    std::string text = chunk(folder, last);
    text.replace(text.size() - 3, 3, "txt");
    writeCp1251Lines(text, {"Последний фрагмент озвучен ещё раз."});
    writeFile(folder + "/Паром.m3u8", "#EXTM3U\n");
    auto point = conversion::readResumeFile(d.file("Vocarta.tmp"));
    point.start = last;
    conversion::writeResumeFile(point, d.file("Vocarta.tmp"));
    auto r = runCommand({cliPath(), "continue"}, d.str());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    expectTagged();
    expectPlaylist();
}

// A chunk whose tags cannot be written is still done: the run says so and goes on.
TEST(Tagging, AFailureIsReportedForItsChunkAndDoesNotFailIt) {
    TempDir d;
    writeFile(d.file("Паром.txt"), readFile(fixture("convert_book.txt")));
    // Where chunk 1's tagged copy would go, a folder with something in it stands.
    fs::create_directories(d.file("Паром/.0001.mp3.tagging/x"));
    auto r = runCommand(
        {cliPath(), "convert", d.file("Паром.txt"), "--minutes", "1", "--speed", "135,135,135"},
        d.str());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("Фрагмент 0001.mp3: теги не записаны"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Фрагмент 0002.mp3: теги"), std::string::npos) << r.err;
    const std::string folder = d.file("Паром");
    EXPECT_TRUE(readTags(chunk(folder, 1)).empty());
    EXPECT_GT(conversion::mp3Seconds(chunk(folder, 1)), 1.0);
    EXPECT_EQ(readTags(chunk(folder, 2))["TRCK"].substr(0, 2), "2/");
    EXPECT_NE(readFile(folder + "/Паром.m3u8").find("\n0001.mp3\n"), std::string::npos);
}

}  // namespace
}  // namespace vocarta::testing
