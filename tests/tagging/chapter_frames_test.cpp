// Chapters in the MP3s of a book folder: each file's title says where in the book it is,
// its tag carries a CHAP frame for every chapter that begins in it under a CTOC table of
// contents, and the playlist names the files the same way.
#include <gtest/gtest.h>
#include <taglib/chapterframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tableofcontentsframe.h>

#include <filesystem>

#include "support/test_support.h"
#include "tagging/book_folder.h"
#include "tagging/chapter_list.h"
#include "tagging/playlist.h"

namespace {

namespace fs = std::filesystem;
namespace tg = vocarta::tagging;
using namespace vocarta::testing;

// Makes a real tone of the given length, because chapter ends and estimated starts depend on the
// file's duration. An ASSERT here returns from this helper only; the calling test goes on.
void toneMp3(const std::string& path, int seconds) {
    const std::string wav = path + ".wav";
    auto r = runCommand({"sox", "-n", "-r", "22050", "-c", "1", "-b", "16", wav, "synth",
                         std::to_string(seconds), "sine", "440"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = runCommand({"lame", "--quiet", "-b32", "-m", "m", wav, path});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Leaves only the MP3 in the book folder.
    fs::remove(wav);
}

// A CHAP frame copied out of TagLib, times in milliseconds.
struct ReadChapter {
    std::string id, title;
    unsigned start = 0, end = 0;
};

// Plain copies of what a test compares, so they outlive the TagLib file they were read from. With
// several CTOC frames, `toc` would collect the children of all of them, which is why `tocs` is
// checked too.
struct ReadTag {
    std::string title;
    std::vector<ReadChapter> chapters;
    std::vector<std::string> toc;  // the CTOC's children
    bool tocTopLevel = false;
    int tocs = 0;
};

// The first TIT2 among a chapter's embedded frames, as UTF-8; empty if there is none.
std::string frameTitle(const TagLib::ID3v2::FrameList& frames) {
    for (auto* f : frames)
        if (f->frameID() == "TIT2") return f->toString().to8Bit(true);
    return {};
}

ReadTag readChapterTag(const std::string& path) {
    ReadTag r;
    // false skips reading the audio properties, which are not needed here.
    TagLib::MPEG::File f(path.c_str(), false);
    // With false no tag is created, so a file without one gives null and an empty result.
    TagLib::ID3v2::Tag* tag = f.ID3v2Tag(false);
    if (!tag) return r;
    r.title = tag->title().to8Bit(true);
    for (auto* frame : tag->frameList("CHAP")) {
        auto* c = dynamic_cast<TagLib::ID3v2::ChapterFrame*>(frame);
        // Element IDs are byte strings, so they are copied by length and not up to a NUL.
        r.chapters.push_back({std::string(c->elementID().data(), c->elementID().size()),
                              frameTitle(c->embeddedFrameList()), c->startTime(), c->endTime()});
    }
    for (auto* frame : tag->frameList("CTOC")) {
        auto* t = dynamic_cast<TagLib::ID3v2::TableOfContentsFrame*>(frame);
        ++r.tocs;
        r.tocTopLevel = t->isTopLevel();
        for (const auto& id : t->childElements()) r.toc.emplace_back(id.data(), id.size());
    }
    return r;
}

}  // namespace

TEST(ChapterFrames, TitlesFramesAndPlaylistFollowTheChapterList) {
    TempDir d;
    const fs::path folder = d.path() / "Книга";
    fs::create_directory(folder);
    writeFile((folder / "Книга.txt").string(), "");  // the book's text: a book folder
    for (int k = 1; k <= 3; ++k) toneMp3((folder / tg::chunkFileName(k)).string(), 4);
    // Chunk 1: two chapters (the second half-way); chunk 2: none; chunk 3: one, its time not
    // recorded yet (a quarter of the way in).
    tg::writeChapterList(
        folder.string(),
        {vocarta::tagging::makeChapter("Глава I", 1, 1, 0, 1000, 0.0),
         vocarta::tagging::makeChapter("Глава II", 1, 1, 500, 1000, 2.0),
         vocarta::tagging::makeChapter("Глава III", 1, 3, 250, 1000, std::nullopt)});
    // Tagging reads the list written above, so the list has to be on disk first.
    const tg::FolderTagResult r = tg::tagBookFolder(folder.string());
    ASSERT_EQ(r.tagged, (std::vector<int>{1, 2, 3}));

    const ReadTag one = readChapterTag((folder / "0001.mp3").string());
    EXPECT_EQ(one.title, "1. Глава I");
    ASSERT_EQ(one.chapters.size(), 2u);
    EXPECT_EQ(one.chapters[0].title, "Глава I");
    EXPECT_EQ(one.chapters[0].start, 0u);
    // A chapter ends where the next one in the same file starts, here at 2.0 s.
    EXPECT_EQ(one.chapters[0].end, 2000u);
    EXPECT_EQ(one.chapters[1].title, "Глава II");
    EXPECT_EQ(one.chapters[1].start, 2000u);
    // The encoder pads the sound to whole frames, so the length is not exactly 4000 ms.
    EXPECT_NEAR(one.chapters[1].end, 4000, 150);  // to the end of the file
    EXPECT_EQ(one.tocs, 1);
    EXPECT_TRUE(one.tocTopLevel);
    // The table of contents must name the chapters by element ID, in their order in the file.
    EXPECT_EQ(one.toc, (std::vector<std::string>{one.chapters[0].id, one.chapters[1].id}));

    const ReadTag two = readChapterTag((folder / "0002.mp3").string());
    // No chapter begins in this file, so its title continues the last one begun before it, and it
    // gets neither CHAP nor CTOC.
    EXPECT_EQ(two.title, "2. Глава II (продолжение)");
    EXPECT_TRUE(two.chapters.empty());
    EXPECT_EQ(two.tocs, 0);

    const ReadTag three = readChapterTag((folder / "0003.mp3").string());
    EXPECT_EQ(three.title, "3. Глава III");
    ASSERT_EQ(three.chapters.size(), 1u);
    // Position 250 of 1000 in a file of about 4000 ms gives about 1000 ms.
    EXPECT_NEAR(three.chapters[0].start, 1000, 50);  // estimated from the file's length

    const std::string playlist = readFile(r.playlist);
    // The comma before and the newline after pin the whole title, so that "Глава I" cannot match
    // the start of "Глава II".
    for (const char* title : {",1. Глава I\n", ",2. Глава II (продолжение)\n", ",3. Глава III\n"})
        EXPECT_NE(playlist.find(title), std::string::npos) << playlist;
}

// Without a chapter list the title falls back to the book's name and the file's number, with no
// chapter frames.
TEST(ChapterFrames, ABookWithoutChaptersKeepsItsNumberedTitles) {
    TempDir d;
    const fs::path folder = d.path() / "Книга";
    fs::create_directory(folder);
    // The empty text file is what marks this as a book folder; without such a marker tagging is
    // expected to refuse it.
    writeFile((folder / "Книга.txt").string(), "");
    toneMp3((folder / "0001.mp3").string(), 2);
    tg::tagBookFolder(folder.string());
    const ReadTag one = readChapterTag((folder / "0001.mp3").string());
    EXPECT_EQ(one.title, "Книга — 1");
    EXPECT_TRUE(one.chapters.empty());
    EXPECT_EQ(one.tocs, 0);
}
